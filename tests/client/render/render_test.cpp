// Frame production and the window's events on the fake clock: the trailing
// 5 s pause, resumes that drop it, and what each window event does.

#include "app/container_fixture.h"
#include "desktop/desktop_fakes.h"
#include "common/desktop/render.h"
#include "common/desktop/window.h"
#include "common/desktop_hooks/window_ext.h"
#include "controller/shell_controller.h"
#include "manager/shell/window_manager.h"
#include "widgets/back_block.h"
#include "platform/services/window_service.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::FakeClock;

namespace {

// Records the calls in place of a real window, so a test can see that a pause or resume reached
// the target.
class FakeTarget final : public RenderTarget {
public:
    void holdFrames() override { calls.push_back(u"hold"_s); }
    void releaseFrames() override { calls.push_back(u"release"_s); }
    QStringList calls;
};

// One log for everything, each line with the fake time it was written at.
struct Timeline {
    // Held by reference: advancing the clock through the timeline moves the same clock that drives
    // the timers under test.
    FakeClock &clock;
    QStringList lines{};
    // The returned function captures this, so the timeline must stay where it is and outlive
    // whatever logs through it. The stamp is the monotonic time in milliseconds, counted from 0 on
    // a new clock: a line written after 5 s starts with "5000".
    std::function<void(const QString &)> sink() {
        return [this](const QString &l) { lines.push_back(QString::number(clock.monotonic().count()) + u' ' + l); };
    }
};

TEST(Render, TheTrailingPauseAndTheResumesThatDropIt) {
    struct Case {
        const char *name;
        std::function<void(Render &, FakeClock &)> steps;
        QStringList log;
    };
    const Case cases[] = {
        {"hidden and shown again within 5 s",
         [](Render &r, FakeClock &c) {
             r.pause();
             c.advance(4s);
             // The pause asked for at 0 was due at 5000; resuming at 4000 cancels it. As frames
             // never stopped, the resume is not logged either, and running on to 14000 brings
             // nothing.
             r.resume();
             c.advance(10s);
         },
         {}},
        {"away for 10 s",
         [](Render &r, FakeClock &c) {
             r.pause();
             c.advance(10s);
             r.resume();
         },
         {u"5000 pause"_s, u"10000 resume"_s}},
        {"two requests 3 s apart pause once, 5 s after the first",
         [](Render &r, FakeClock &c) {
             r.pause();
             c.advance(3s);
             // A repeated request does not move the deadline: the pause comes at 5000, where a
             // restarted count would give 8000.
             r.pause();
             c.advance(10s);
         },
         {u"5000 pause"_s}},
        {"resume while running says nothing",
         [](Render &r, FakeClock &c) {
             r.resume();
             c.advance(1s);
         },
         {}},
        {"active restarts the count",
         [](Render &r, FakeClock &c) {
             r.active();
             c.advance(3s);
             // Unlike pause(), active() moves the deadline: the pause due at 5000 now comes at
             // 3000 + 5000 = 8000. The third call, at 13000, finds frames stopped and resumes
             // them.
             r.active();
             c.advance(10s);
             r.active();
         },
         {u"8000 pause"_s, u"13000 resume"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new clock for each case makes the logged times start from 0. The render comes last
        // because it uses the objects above it, and so it is destroyed first.
        FakeClock clock;
        Timeline t{clock};
        Throttler throttler;
        FakeTarget target;
        Render render(&target, throttler, t.sink());
        c.steps(render, t.clock);
        EXPECT_EQ(t.lines, c.log);
        // Every pause held the frames and every resume gave them back.
        EXPECT_EQ(target.calls.size(), c.log.size());
    }
}

// A window whose events the test fires.
class FakeWindow final : public WindowService {
public:
    QCoro::Task<> ready() override { co_return; }
    void setTitleBarHidden(bool) override {}
    void setMaximizable(bool) override {}
    [[nodiscard]] std::optional<QRectF> pointerWorkArea() const override { return std::nullopt; }
    [[nodiscard]] QList<DisplayInfo> displays() const override { return {}; }
    void move(QPointF) override {}
    QCoro::Task<> waitUntilReadyToShow(QSizeF, QSizeF, QSizeF) override { co_return; }
    void setMinimumSize(QSizeF) override {}
    void setMaximumSize(QSizeF) override {}
    void setResizable(bool) override {}
    // The close flag and handler are kept so that a test can check them and then ask for a close
    // itself.
    void setPreventClose(bool prevent) override { preventClose = prevent; }
    void setOnCloseRequested(std::function<void()> handler) override { close = std::move(handler); }
    void show() override { calls.push_back(u"show"_s); }
    void hide() override { calls.push_back(u"hide"_s); }
    void focus() override { calls.push_back(u"focus"_s); }
    void setSkipTaskbar(bool skip) override { calls.push_back(skip ? u"off taskbar"_s : u"on taskbar"_s); }
    // Set by the test alone: show() and hide() log their calls but leave this flag as it was.
    [[nodiscard]] bool isVisible() const override { return visible; }
    [[nodiscard]] QPointF position() const override { return at; }
    [[nodiscard]] QSizeF size() const override { return extent; }
    void minimize() override {}
    void maximize() override {}
    void unmaximize() override {}
    [[nodiscard]] bool isMaximized() const override { return false; }
    void setAlwaysOnTop(bool) override {}
    [[nodiscard]] bool isAlwaysOnTop() const override { return false; }
    void startDragging() override {}
    // Listeners are plain pointers and are not owned, so one must be removed before it goes away
    // if events are still to be fired.
    void addListener(WindowListener *l) override { listeners.push_back(l); }
    void removeListener(WindowListener *l) override { listeners.removeAll(l); }
    // No frames are drawn here, so the work runs at once, inside the call.
    void afterNextFrame(std::function<void()> fn) override { fn(); }

    // Tells every listener of the event.
    void fire(void (WindowListener::*event)()) {
        // Walks a copy of the list, so a listener may add or remove listeners while it handles the
        // event.
        for (WindowListener *l : QList<WindowListener *>(listeners)) (l->*event)();
    }

    bool visible = false;
    bool preventClose = false;
    QPointF at;
    QSizeF extent{760, 760};
    QStringList calls;
    QList<WindowListener *> listeners;
    std::function<void()> close;
};

// The controller's side of the window's events: rendering goes to the real
// Render, closes and daily visits are counted.
class Controller final : public ShellController {
public:
    explicit Controller(Render &render) : _render(render) {}
    void updateStart() override {}
    void updateMode() override {}
    void changeMode(Mode) override {}
    void changeProxyUnifiedDebounce(const QString &, const QString &) override {}
    void updateGroupsDebounce() override {}
    void tryCheckIp() override {}
    void toPage(PageLabel) override {}
    void handleBackOrExit() override { ++closes; }
    void handleExit(bool) override {}
    void addProfileFormURL(const QString &) override {}
    // The three render calls are passed to the real Render, so a window event can be followed
    // through the manager and this class to the pause or resume it causes in the log.
    void renderResume() override { _render.resume(); }
    void renderPause() override { _render.pause(); }
    void renderActive() override { _render.active(); }
    void trackDailyActive() override { ++dailyActive; }

    int closes = 0;
    int dailyActive = 0;

private:
    Render &_render;
};

// The whole chain around one WindowManager. Declaration order carries the lifetimes: the container
// fixture owns the clock the timeline refers to, the target and throttler precede the render, and
// the manager is last, so it is destroyed before everything it was given.
struct Shell {
    explicit Shell(bool autoStart = false, bool visible = false) {
        // Visibility and stored settings are put in place before the manager is built, since its
        // starting state depends on them: an automatic launch waits for a first focus only when
        // the window is hidden. This is why the manager is made here through a pointer and not as
        // a plain member.
        window.visible = visible;
        f.c().config.windowSettingProvider.set(WindowProps{760, 760, 40.0, 60.0});
        // The manager logs to the same timeline as the render, which lets a test check the order
        // of window events and frame changes in one list.
        manager = std::make_unique<WindowManager>(WindowManager::Deps{.container = f.c(),
                                                                      .window = window,
                                                                      .windowExt = windowExt,
                                                                      .controller = controller,
                                                                      .backBlock = backBlock,
                                                                      .autoStart = autoStart,
                                                                      .debouncer = &f.debouncer,
                                                                      .log = t.sink()});
    }
    [[nodiscard]] WindowProps settings() { return f.c().config.windowSettingProvider.value(); }

    ContainerFixture f;
    Timeline t{f.clock};
    Throttler throttler;
    FakeTarget target;
    Render render{&target, throttler, t.sink()};
    FakeWindow window;
    fakes::WindowExtChannel channel;
    WindowExtManager windowExt{channel};
    Controller controller{render};
    BackBlock backBlock{nullptr};
    std::unique_ptr<WindowManager> manager;
};

TEST(WindowEvents, PlaceAndSizeGoIntoTheSettings) {
    Shell s;
    s.window.at = QPointF(120, 80);
    s.window.fire(&WindowListener::onWindowMoved);
    // The settings hold width, height, top, left, so the point (120, 80) is stored as 80, 120. The
    // later resize must change the first two and keep this place.
    EXPECT_EQ(s.settings(), (WindowProps{760, 760, 80.0, 120.0}));
    s.window.extent = QSizeF(800, 600);
    s.window.fire(&WindowListener::onWindowResized);
    EXPECT_EQ(s.settings(), (WindowProps{800, 600, 80.0, 120.0}));
}

TEST(WindowEvents, MinimisedForTenSecondsThenRestored) {
    Shell s;
    s.window.fire(&WindowListener::onWindowMinimize);
    s.t.clock.advance(10s);
    EXPECT_EQ(s.f.saved.size(), 1);  // the debounced save the minimise asked for
    s.window.fire(&WindowListener::onWindowRestore);
    // The event is logged before its effect. Minimising at 0 starts the 5 s count, which ends at
    // 5000; restoring at 10000 resumes at that same moment.
    EXPECT_EQ(s.t.lines, (QStringList{u"0 minimize"_s, u"5000 pause"_s, u"10000 restore"_s, u"10000 resume"_s}));
    // The restore is the one visit; minimising adds none.
    EXPECT_EQ(s.controller.dailyActive, 1);
}

TEST(WindowEvents, TheFirstFocusAfterAHiddenAutomaticLaunchIsNotAVisit) {
    Shell hidden(true, false);
    EXPECT_TRUE(hidden.manager->autoStartFocusPending());
    // This focus only clears the pending mark; the next one is counted.
    hidden.window.fire(&WindowListener::onWindowFocus);
    EXPECT_EQ(hidden.controller.dailyActive, 0);
    hidden.window.fire(&WindowListener::onWindowFocus);
    EXPECT_EQ(hidden.controller.dailyActive, 1);

    Shell restored(true, false);
    restored.window.fire(&WindowListener::onWindowRestore);  // a restore always counts
    restored.window.fire(&WindowListener::onWindowFocus);
    // The restore counts once and also clears the pending mark, so the focus after it counts too:
    // 1 + 1 = 2.
    EXPECT_EQ(restored.controller.dailyActive, 2);

    // A launch with the window already visible has nothing pending, so its first focus is a visit.
    Shell visible(true, true);
    EXPECT_FALSE(visible.manager->autoStartFocusPending());
    visible.window.fire(&WindowListener::onWindowFocus);
    EXPECT_EQ(visible.controller.dailyActive, 1);
}

TEST(WindowEvents, AHeldCloseGoesToTheExitPath) {
    Shell s;
    EXPECT_TRUE(s.window.preventClose);
    // Fatal, because calling an empty std::function on the next line would throw.
    ASSERT_TRUE(s.window.close);
    s.window.close();
    // Lets queued events run before the count is read, so the exit path need not finish inside the
    // close call.
    drainEvents();
    EXPECT_EQ(s.controller.closes, 1);
}

TEST(WindowShowHide, FramesStopOnlyWhenTheWindowStaysAway) {
    Shell s;
    // This Window gets the render directly, so its hide and show reach it without passing through
    // the manager or controller.
    Window window({&s.window, {}, {}, {}, &s.render});
    window.hide();
    s.t.clock.advance(4s);
    // Shown at 4000, before the pause due at 5000, so the log is still empty at 14000.
    window.show();
    s.t.clock.advance(10s);
    EXPECT_TRUE(s.t.lines.isEmpty());
    // The order matters: the taskbar entry goes after hiding and comes back after show and focus.
    // It is checked before the second hide adds more calls.
    EXPECT_EQ(s.window.calls, (QStringList{u"hide"_s, u"off taskbar"_s, u"show"_s, u"focus"_s, u"on taskbar"_s}));
    window.hide();
    s.t.clock.advance(5s);
    // Hidden again at 4000 + 10000 = 14000, the window stays away for the full 5 s, so the pause
    // falls at 19000.
    EXPECT_EQ(s.t.lines, QStringList{u"19000 pause"_s});
    EXPECT_TRUE(s.render.paused());
}

}  // namespace
