// The window's events and the window shell's notices: what each starts, the
// first focus of a start from the login entry, the debounced login entry,
// and "shouldTerminate" from the termination signals.

#include "common/desktop_hooks/launch.h"
#include "common/desktop_hooks/window_ext.h"
#include "desktop_fakes.h"
#include "manager/shell/window_manager.h"
#include "widgets/back_block.h"
#include "platform/file_registry.h"
#include "platform/desktop/linux/termination_notices.h"
#include "app/container_fixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Checks how terminate requests and window events travel through the desktop classes, using fakes
// for the platform side. The first two tests cover where the word "shouldTerminate" comes from and
// how it is handed to a changing list of listeners. The others build a WindowManager through
// WindowFixture, send events into the fake window or channel, and read the results from the fake
// controller's recorded calls, the settings and the login-entry updates. Time is a fake clock, so
// debounced work happens only when a test advances it.
struct Listener final : WindowExtListener {
    explicit Listener(std::function<void()> fn = {}) : onTerminate(std::move(fn)) {}
    void onShouldTerminate() override {
        ++calls;
        if (onTerminate) onTerminate();
    }
    int calls = 0;
    std::function<void()> onTerminate;
};

// Listeners leave the list from inside a callback here. The dispatch must cope with that: second
// still gets its turn after first has removed itself, and third, removed before its turn, gets
// none.
TEST(WindowExtManager, OnlyShouldTerminateReachesTheListenersAndTheListMayChangeMeanwhile) {
    fakes::WindowExtChannel channel;
    auto manager = std::make_unique<WindowExtManager>(channel);
    Listener second;
    Listener third;
    Listener first([&] {
        // The first listener takes the third away and itself off the list.
        manager->removeListener(&third);
        manager->removeListener(&first);
    });
    EXPECT_FALSE(channel.handler);  // nobody listens: the platform's default stays
    manager->addListener(&first);
    manager->addListener(&second);
    manager->addListener(&third);

    // Other method names come through the same channel and must not count as a request to
    // terminate, so all three counters stay at 0.
    channel.send(u"taskbarCreated"_s);
    channel.send(u"somethingElse"_s);
    EXPECT_EQ(first.calls + second.calls + third.calls, 0);
    channel.send(u"shouldTerminate"_s);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(third.calls, 0);  // removed before its turn
    channel.send(u"shouldTerminate"_s);
    // The removal made during the first dispatch lasts, so only second goes from 1 to 2.
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 2);

    manager->removeListener(&second);
    EXPECT_FALSE(channel.handler);  // the last listener took the handler with it
}

TEST(TerminationNotices, ASignalOrTheSessionsQuitIsOneShouldTerminate) {
    QStringList methods;
    TerminationNotices notices;
    notices.setMethodCallHandler([&](const QString &m) { methods.push_back(m); });
    // The default action of SIGTERM would end the test process, so the notices must have replaced
    // it before this raise.
    ASSERT_EQ(::raise(SIGTERM), 0);  // the handler only writes to the pipe
    // The signal handler does not call back itself; the notice arrives once the event loop has
    // read the pipe, hence the spin. SIGHUP is raised only after the first notice is in, so each
    // count belongs to one signal.
    ASSERT_TRUE(spinUntil([&] { return methods.size() == 1; }, 5s));
    ASSERT_EQ(::raise(SIGHUP), 0);
    ASSERT_TRUE(spinUntil([&] { return methods.size() == 2; }, 5s));
    EXPECT_EQ(methods, (QStringList{u"shouldTerminate"_s, u"shouldTerminate"_s}));

    QEvent quit(QEvent::Quit);
    // sendEvent delivers before it returns, so the third notice is checked without spinning.
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    EXPECT_EQ(methods.size(), 3);
}

// The manager is declared last so that it is destroyed first, while the window, channel,
// controller and container it was given still exist. The update callback captures this, so a
// fixture must stay where it was built.
struct WindowFixture {
    ContainerFixture f;
    fakes::WindowService window;
    fakes::WindowExtChannel channel;
    WindowExtManager windowExt{channel};
    fakes::ShellController controller;
    BackBlock backBlock{nullptr};
    QList<bool> autoLaunchUpdates;
    std::unique_ptr<WindowManager> manager;

    // Kept apart from construction so that a test can set the window's state, such as visible,
    // before the manager exists.
    void make(bool autoStart) {
        manager = std::make_unique<WindowManager>(
            WindowManager::Deps{f.c(), window, windowExt, controller, backBlock, autoStart,
                                [this](bool wanted) { autoLaunchUpdates.push_back(wanted); }, &f.debouncer});
    }
};

TEST(WindowManager, WindowEventsStartTheirOperations) {
    WindowFixture t;
    t.make(false);
    ASSERT_TRUE(t.window.onClose);
    t.window.onClose();
    EXPECT_EQ(t.controller.calls, (QStringList{u"handleBackOrExit"_s}));  // never the process itself

    t.controller.calls.clear();
    t.window.tell([](WindowListener &l) { l.onWindowFocus(); });  // not an auto start: the user's
    t.window.tell([](WindowListener &l) { l.onWindowMinimize(); });
    t.window.tell([](WindowListener &l) { l.onWindowRestore(); });
    // Focus and restore each give renderResume then trackDailyActive, and the minimise between
    // them gives renderPause: 2 + 1 + 2 calls in this order.
    EXPECT_EQ(t.controller.calls, (QStringList{u"renderResume"_s, u"trackDailyActive"_s, u"renderPause"_s,
                                               u"renderResume"_s, u"trackDailyActive"_s}));
    // The minimise asked for a save of the settings.
    t.f.clock.advance(600ms);
    EXPECT_EQ(t.f.saved.size(), 1);

    // The resize event carries no size, so the manager has to ask the window; the new size must be
    // in place before the event is sent.
    t.window.currentSize = QSizeF(700, 720);
    t.window.tell([](WindowListener &l) { l.onWindowResized(); });
    EXPECT_EQ(t.f.c().config.windowSettingProvider.value().width, 700);
    EXPECT_EQ(t.f.c().config.windowSettingProvider.value().height, 720);

    t.channel.send(u"shouldTerminate"_s);
    EXPECT_EQ(t.controller.count(u"handleExit quiet"_s), 1);

    // Destroying the manager must undo its three registrations: the window listener, the close
    // hook and the terminate listener. The last shows in the quiet exit count staying at 1 after
    // another notice.
    t.manager.reset();
    EXPECT_TRUE(t.window.listeners.isEmpty());
    EXPECT_FALSE(t.window.onClose);
    t.channel.send(u"shouldTerminate"_s);
    EXPECT_EQ(t.controller.count(u"handleExit quiet"_s), 1);
}

TEST(WindowManager, TheLoginEntrysStartDoesNotCountItsFirstFocus) {
    struct Row {
        const char *name;
        bool autoStart;
        bool visibleAtStart;
        std::function<void(fakes::WindowService &)> first;
        int dailyActive;  // after the first event and one more focus
    };
    const auto focus = [](fakes::WindowService &w) { w.tell([](WindowListener &l) { l.onWindowFocus(); }); };
    const auto restore = [](fakes::WindowService &w) { w.tell([](WindowListener &l) { l.onWindowRestore(); }); };
    const Row rows[] = {
        {"started by hand", false, false, focus, 2},
        {"login entry, hidden: the first focus only clears", true, false, focus, 1},
        {"login entry, already visible: the first focus is the user's", true, true, focus, 2},
        {"login entry, restored first: the restore counts and clears", true, false, restore, 2},
    };
    // Every row sends two events. A hidden login start spends the first focus on clearing the
    // pending flag and counts only the second, giving 1; a restore clears the flag but also
    // counts, giving 2. In all rows the flag is down afterwards.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        WindowFixture t;
        t.window.visible = row.visibleAtStart;
        t.make(row.autoStart);
        row.first(t.window);
        focus(t.window);
        EXPECT_EQ(t.controller.count(u"trackDailyActive"_s), row.dailyActive);
        EXPECT_FALSE(t.manager->autoStartFocusPending());
    }
}

TEST(WindowManager, RunAtLoginFollowsTheLastSettingAfter600ms) {
    WindowFixture t;
    t.make(false);
    const auto setAutoLaunch = [&](bool on) {
        t.f.c().config.appSettingProvider.update([on](AppSettingProps p) {
            p.autoLaunch = on;
            return p;
        });
        // Lets the change reach its listeners before the fake clock moves, so that the wait is
        // measured from this change.
        drainEvents();
    };
    setAutoLaunch(true);
    t.f.clock.advance(300ms);
    setAutoLaunch(false);
    // The second change starts the wait again: 899 ms after the first change, but only 599 ms
    // after the second, nothing has been passed on. One more millisecond delivers the last value
    // alone, and the earlier true is dropped.
    t.f.clock.advance(599ms);
    EXPECT_TRUE(t.autoLaunchUpdates.isEmpty());
    t.f.clock.advance(1ms);
    EXPECT_EQ(t.autoLaunchUpdates, (QList<bool>{false}));

    // Through the real entry: turning it on and off again writes nothing.
    pelko::testing::TempDir dir;
    auto registry = std::make_shared<FileRegistry>(QString::fromStdString((dir.path() / "registry.json").string()));
    const AutoLaunch launch({registry, u"/opt/PelkoClient"_s, std::nullopt});
    // Feeds the value the debounce let through, false, to an entry that was never written; the
    // registry file must not even be created.
    auto update = launch.updateStatus(t.autoLaunchUpdates.last());
    ASSERT_TRUE(fakes::finish(update));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "registry.json"));
}

}  // namespace
