// The flush the exit and hide-to-tray run: a settings save the debouncer
// holds back is written now, and queued database writes have committed.

#include "app/container_fixture.h"
#include "common/lifecycle/pending_saves.h"
#include "support/task_await.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

using namespace std::chrono_literals;

namespace {

// Checks flushPendingSaves on the three things it may have to wait for: a settings save still held
// back, a save already under way, and queued database writes. Its result is true when all of that
// finished within the limit and false when the limit passed first. Debounce and limit run on the
// fixture's clock, so they elapse when a test advances it.
TEST(PendingSaves, APendingSettingsSaveIsWrittenAtOnce) {
    ContainerFixture f;
    f.drain();
    f.saved.clear();
    auto props = f.c().config.appSettingProvider.value();
    props.minimizeOnExit = !props.minimizeOnExit;
    f.c().config.appSettingProvider.set(props);
    f.drain();
    ASSERT_TRUE(f.saved.isEmpty());  // still waiting out its 600 ms
    auto flushing = flushPendingSaves(f.c(), &f.db, 5s);
    EXPECT_TRUE(awaitTask(flushing, 10s));
    ASSERT_EQ(f.saved.size(), 1);
    EXPECT_EQ(f.saved.front().appSettingProps.minimizeOnExit, props.minimizeOnExit);
    f.clock.advance(1s);
    EXPECT_EQ(f.saved.size(), 1);  // not written a second time
}

TEST(PendingSaves, WaitsForASaveUnderWayAndGivesUpAtTheLimit) {
    Completer<bool> written;
    ContainerFixture f;
    StateContainerDeps deps;
    deps.database = &f.db;
    deps.debouncer = &f.debouncer;
    // The save stays under way until the test completes written, whose copy in the lambda shares
    // the same completion.
    deps.saveConfig = [written](Config) -> QCoro::Task<bool> { co_return co_await written; };
    StateContainer slow(std::move(deps), {});
    slow.savePreferencesDebounce();

    // The limit is 2 s: still waiting after the first second, given up with false after the
    // second.
    auto flushing = flushPendingSaves(slow, &f.db, 2s);
    f.clock.advance(1s);
    EXPECT_FALSE(flushing.isReady());
    f.clock.advance(1s);
    ASSERT_TRUE(flushing.isReady());
    EXPECT_FALSE(takeFinished(flushing));

    // Giving up did not abandon the save: a second flush waits for the same one and succeeds once
    // it completes.
    auto again = flushPendingSaves(slow, &f.db, 5s);
    written.complete(true);
    EXPECT_TRUE(awaitTask(again, 10s));
}

TEST(PendingSaves, QueuedDatabaseWritesHaveCommitted) {
    ContainerFixture f;
    bool committed = false;
    (void)f.db.write<bool>(DbTables{}, [&committed](SQLite::Database &db) {
        db.exec("CREATE TABLE IF NOT EXISTS flush_probe (x INTEGER)");
        committed = true;
        return true;
    });
    // The write's own task was dropped above, so the flush alone guarantees that committed is set
    // before it is read.
    auto flushing = flushPendingSaves(f.c(), &f.db, 5s);
    EXPECT_TRUE(awaitTask(flushing, 10s));
    EXPECT_TRUE(committed);
}

}  // namespace
