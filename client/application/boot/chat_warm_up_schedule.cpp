/*
 * Decides from two stored times whether a warm-up is due, and runs it. A worker reads both stamps
 * and writes the attempt's in one go; the coroutine then awaits the warm-up and has a worker write
 * the success stamp. Exceptions end in a log line and the answer false.
 */
#include "application/boot/chat_warm_up_schedule.h"

#include "common/caught.h"
#include "common/clock.h"
#include "common/common_print.h"
#include "common/task/worker.h"
#include "platform/preferences_store.h"

using namespace Qt::StringLiterals;

QString ChatWarmUpSchedule::attemptKey() { return u"crisp_warm_attempt_ts"_s; }
QString ChatWarmUpSchedule::successKey() { return u"crisp_warm_ok_ts"_s; }

ChatWarmUpSchedule::ChatWarmUpSchedule(PreferencesStore &prefs, std::function<QCoro::Task<bool>()> warmUp)
    : _prefs(prefs), _warmUp(std::move(warmUp)) {}

namespace {

enum class Claim { notDue, claimed, unwritable };

}  // namespace

QCoro::Task<bool> ChatWarmUpSchedule::run() {
    try {
        // Each write of the preferences ends in an fsync, which took a tenth
        // of a second and more on a busy disk: the stamps are read and
        // written in a worker, never on the UI thread.
        PreferencesStore *prefs = &_prefs;
        // Read once and used for both stamps, so the week after a success counts from the start of
        // that attempt.
        const qint64 now = Clock::instance().nowMSecsSinceEpoch();
        auto claiming = pelko::task::runInWorker([prefs, now] {
            const qint64 lastAttempt = prefs->getInt(attemptKey()).value_or(0);
            const qint64 lastSuccess = prefs->getInt(successKey()).value_or(0);
            // A missing stamp reads as 0 and so lies long past. An attempt 20 hours ago gives
            // 72,000,000 < 86,400,000: not due.
            if (now - lastAttempt < kAttemptGapMs || now - lastSuccess < kSuccessGapMs) return Claim::notDue;
            return prefs->setInt(attemptKey(), now) ? Claim::claimed : Claim::unwritable;
        });
        const Claim claim = co_await std::move(claiming);
        if (claim == Claim::notDue) co_return false;
        // Without a stored attempt the daily limit could not hold, so no warm-up starts.
        if (claim == Claim::unwritable) throw std::runtime_error("the attempt's time could not be stored");
        if (!_warmUp) co_return true;
        auto warming = _warmUp();
        if (co_await std::move(warming)) {
            auto stamping = pelko::task::runInWorker([prefs, now] { return prefs->setInt(successKey(), now); });
            if (!co_await std::move(stamping))
                CommonPrint::instance().log(u"[Crisp] warmup done, its time not stored"_s, LogLevel::warning);
        }
        co_return true;
    } catch (const std::exception &e) {
        CommonPrint::instance().log(u"[Crisp] warmup skipped: "_s + QString::fromUtf8(e.what()), LogLevel::warning);
    } catch (...) {
        logCaught(u"[Crisp] warmup skipped"_s);
    }
    co_return false;
}
