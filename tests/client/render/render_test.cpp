// Frame production and the window's events on the fake clock: the trailing
// 5 s pause, resumes that drop it, and what each window event does.

#include "common/render.h"
#include "common/window.h"
#include "manager/window_manager.h"
#include "platform/window_service.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::FakeClock;

namespace {

class FakeTarget final : public RenderTarget {
public:
    void holdFrames() override { calls.push_back(u"hold"_s); }
    void releaseFrames() override { calls.push_back(u"release"_s); }
    QStringList calls;
};

// One log for everything, each line with the fake time it was written at.
struct Timeline {
    FakeClock clock;
    QStringList lines;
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
             r.active();
             c.advance(10s);
             r.active();
         },
         {u"8000 pause"_s, u"13000 resume"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Timeline t;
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
    void centerOnPointerDisplay() override {}
    [[nodiscard]] QList<DisplayInfo> displays() const override { return {}; }
    void move(QPointF) override {}
    QCoro::Task<> waitUntilReadyToShow(QSizeF, QSizeF, QSizeF) override { co_return; }
    void setMinimumSize(QSizeF) override {}
    void setMaximumSize(QSizeF) override {}
    void setResizable(bool) override {}
    void setPreventClose(bool prevent) override { preventClose = prevent; }
    void setOnCloseRequested(std::function<void()> handler) override { close = std::move(handler); }
    void show() override { calls.push_back(u"show"_s); }
    void hide() override { calls.push_back(u"hide"_s); }
    void focus() override { calls.push_back(u"focus"_s); }
    void setSkipTaskbar(bool skip) override { calls.push_back(skip ? u"off taskbar"_s : u"on taskbar"_s); }
    [[nodiscard]] bool isVisible() const override { return visible; }
    [[nodiscard]] QPointF position() const override { return at; }
    [[nodiscard]] QSizeF size() const override { return extent; }
    void setEventHandlers(WindowEventHandlers h) override { events = std::move(h); }
    void afterNextFrame(std::function<void()> fn) override { fn(); }

    bool visible = false;
    bool preventClose = false;
    QPointF at;
    QSizeF extent{760, 760};
    QStringList calls;
    WindowEventHandlers events;
    std::function<void()> close;
};

struct Shell {
    explicit Shell(bool autoStart = false, bool visible = false) {
        window.visible = visible;
        WindowContainerDeps deps;
        deps.service = &window;
        deps.windowSetting = &settings;
        deps.savePreferencesDebounce = [this] { ++saves; };
        deps.render = &render;
        deps.trackDailyActive = [this] { ++dailyActive; };
        deps.onClose = [this]() -> QCoro::Task<> {
            ++closes;
            co_return;
        };
        deps.log = t.sink();
        deps.autoStart = autoStart;
        state = std::make_unique<WindowContainerState>(std::move(deps));
        state->attach();
    }
    Timeline t;
    Throttler throttler;
    FakeTarget target;
    Render render{&target, throttler, t.sink()};
    FakeWindow window;
    StateCell<WindowProps> settings{WindowProps{760, 760, 40.0, 60.0}};
    int saves = 0;
    int dailyActive = 0;
    int closes = 0;
    std::unique_ptr<WindowContainerState> state;
};

TEST(WindowEvents, PlaceAndSizeGoIntoTheSettings) {
    Shell s;
    s.window.at = QPointF(120, 80);
    s.window.events.moved();
    EXPECT_EQ(s.settings.value(), (WindowProps{760, 760, 80.0, 120.0}));
    s.window.extent = QSizeF(800, 600);
    s.window.events.resized();
    EXPECT_EQ(s.settings.value(), (WindowProps{800, 600, 80.0, 120.0}));
}

TEST(WindowEvents, MinimisedForTenSecondsThenRestored) {
    Shell s;
    s.window.events.minimized();
    EXPECT_EQ(s.saves, 1);
    s.t.clock.advance(10s);
    s.window.events.restored();
    EXPECT_EQ(s.t.lines, (QStringList{u"0 minimize"_s, u"5000 pause"_s, u"10000 restore"_s, u"10000 resume"_s}));
    EXPECT_EQ(s.dailyActive, 1);
}

TEST(WindowEvents, TheFirstFocusAfterAHiddenAutomaticLaunchIsNotAVisit) {
    Shell hidden(true, false);
    EXPECT_TRUE(hidden.state->hiddenLaunch());
    hidden.window.events.focused();
    EXPECT_EQ(hidden.dailyActive, 0);
    hidden.window.events.focused();
    EXPECT_EQ(hidden.dailyActive, 1);

    Shell restored(true, false);
    restored.window.events.restored();  // a restore always counts
    restored.window.events.focused();
    EXPECT_EQ(restored.dailyActive, 2);

    Shell visible(true, true);
    EXPECT_FALSE(visible.state->hiddenLaunch());
    visible.window.events.focused();
    EXPECT_EQ(visible.dailyActive, 1);
}

TEST(WindowEvents, AHeldCloseGoesToTheExitPath) {
    Shell s;
    EXPECT_TRUE(s.window.preventClose);
    ASSERT_TRUE(s.window.close);
    s.window.close();
    drainEvents();
    EXPECT_EQ(s.closes, 1);
}

TEST(WindowShowHide, FramesStopOnlyWhenTheWindowStaysAway) {
    Shell s;
    Window window({&s.window, {}, {}, {}, &s.render});
    window.hide();
    s.t.clock.advance(4s);
    window.show();
    s.t.clock.advance(10s);
    EXPECT_TRUE(s.t.lines.isEmpty());
    EXPECT_EQ(s.window.calls, (QStringList{u"hide"_s, u"off taskbar"_s, u"show"_s, u"focus"_s, u"on taskbar"_s}));
    window.hide();
    s.t.clock.advance(5s);
    EXPECT_EQ(s.t.lines, QStringList{u"19000 pause"_s});
    EXPECT_TRUE(s.render.paused());
}

}  // namespace
