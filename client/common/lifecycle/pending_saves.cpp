#include "common/lifecycle/pending_saves.h"

#include "common/future_ext.h"
#include "database/database.h"
#include "providers/state_container.h"

#include <QCoroFuture>

namespace {
QCoro::Task<bool> flushAll(StateContainer &container, Database *database) {
    QCoro::Task<> settings = container.flushPreferences();
    co_await std::move(settings);
    if (database) {
        // The worker runs statements in the order queued: this one answers
        // once every write before it has committed.
        QFuture<Result<bool>> behindWrites = database->read<bool>([](SQLite::Database &) { return true; });
        (void)co_await behindWrites;
    }
    co_return true;
}
}  // namespace

QCoro::Task<bool> flushPendingSaves(StateContainer &container, Database *database, std::chrono::milliseconds limit) {
    QCoro::Task<bool> flushing =
        FutureExt::withTimeout<bool>(flushAll(container, database), limit, [] { return false; });
    co_return co_await std::move(flushing);
}
