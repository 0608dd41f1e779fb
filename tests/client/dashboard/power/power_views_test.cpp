// The power button, the time and pill under it and the connection details,
// shown offscreen over a container and a fake start road, driven by synthetic
// input, and their pictures compared with the references.

#include "app/container_fixture.h"
#include "manager/connect_flow/connect_flow_model.h"
#include "support/event_loop.h"
#include "views/dashboard/power/connect_flow_sheet_model.h"
#include "views/dashboard/power/power_button_controller.h"
#include "widgets/theme.h"
#include "flow_steps.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "support/event_loop.h"
#include "support/quick_view.h"
#include "dashboard/modal_keys.h"
#include "dashboard/pictures.h"
#include "support/qt_tree_path.h"

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The view's items, popups and sheets included, by object name.
QQuickItem *findItem(QQuickItem *from, const QString &name) {
    return pelko::testing::quick::findItem(from, name, /*visibleOnly=*/true);
}
QQuickItem *findItem(QQuickView &view, const QString &name) { return findItem(view.contentItem(), name); }

// Found, and fully inside the window (a sheet slides in from below).
QQuickItem *settledItem(QQuickView &view, const QString &name) {
    QQuickItem *item = findItem(view, name);
    if (!item) return nullptr;
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return r.bottom() <= view.height() + 0.5 && r.top() >= 0 ? item : nullptr;
}

void click(QQuickView &view, QQuickItem *item) {
    ASSERT_NE(item, nullptr);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
}

// Lets animations play out on real time; only for the pictures.
void settle(std::chrono::milliseconds period) { spinFor(period); }

struct Road {
    int captures = 0;
    int starts = 0;
    int stops = 0;
    ConnectFlowState flow;
    PowerButtonController::Road road() {
        PowerButtonController::Road r;
        r.captureConnectClick = [this] { ++captures; };
        r.safeStart = [this]() -> QCoro::Task<StartOutcome> {
            ++starts;
            co_return StartOutcome::started;
        };
        r.stop = [this]() -> QCoro::Task<> {
            ++stops;
            co_return;
        };
        r.flowState = [this] { return flow; };
        return r;
    }
};

struct Screen {
    explicit Screen(bool withProfiles = true) {
        f.c().app.coreStatusProvider.set(CoreStatus::connected);
        if (withProfiles) {
            // Stored, so the table's answer keeps it.
            Profile profile;
            profile.id = 1;
            profile.label = u"Home"_s;
            f.c().profiles.put(profile);
            EXPECT_TRUE(f.waitFor([&] { return !f.c().profiles.value().isEmpty(); }));
        }
        controller = std::make_unique<PowerButtonController>(f.c(), f.debouncer, road.road());
        ConnectFlowSheetModel::Ports ports;
        ports.flowState = [this] { return road.flow; };
        ports.repair = [this](ConnectRepair r) {
            repairs.append(r);
            return true;
        };
        ports.recheck = [this] { ++rechecks; };
        sheet = std::make_unique<ConnectFlowSheetModel>(ports);
        EXPECT_TRUE(f.waitFor([&] { return controller->enabled() == withProfiles; }));
    }
    void setFlow(ConnectFlowState flow) {
        road.flow = std::move(flow);
        controller->flowChanged();
        sheet->refresh();
    }
    std::unique_ptr<QQuickView> show(const QUrl &url, QSize size = {760, 760}, bool withSheet = true) {
        auto view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(u"qrc:/qt/qml"_s);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(size);
        QVariantMap props{{u"controller"_s, QVariant::fromValue(controller.get())}};
        if (withSheet) props.insert(u"flowSheet"_s, QVariant::fromValue(sheet.get()));
        view->setInitialProperties(props);
        view->setSource(url);
        for (const auto &e : view->errors()) ADD_FAILURE() << e.toString().toStdString();
        view->show();
        EXPECT_TRUE(spinUntil([&] { return view->isExposed(); }, 5s));
        return view;
    }
    std::unique_ptr<QQuickView> showButton() {
        return show(QUrl(u"qrc:/qt/qml/Pelko/App/PowerButton.qml"_s), {760, 760}, false);
    }
    std::unique_ptr<QQuickView> showHarness(QSize size = {760, 760}) {
        return show(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_POWER_HARNESS)), size);
    }

    ContainerFixture f;
    Road road;
    QList<ConnectRepair> repairs;
    int rechecks = 0;
    std::unique_ptr<PowerButtonController> controller;
    std::unique_ptr<ConnectFlowSheetModel> sheet;
};

// A TUN pass half way: the node warned and may be swapped, the data check runs.
ConnectFlowState tunPass() {
    ConnectFlowState flow;
    flow.enhanced = true;
    flow.phase = ConnectFlowPhase::checking;
    flow.autoRepaired = true;
    flow.steps = {step(ConnectStepId::core, ConnectStepStatus::ok),
                  step(ConnectStepId::adapterAuth, ConnectStepStatus::ok),
                  step(ConnectStepId::adapterUp, ConnectStepStatus::ok),
                  step(ConnectStepId::nodeReach, ConnectStepStatus::warn, u"Tokyo 03 · 1840 ms"_s,
                       ConnectFailReason::nodeUnreachable, ConnectRepair::switchNode),
                  step(ConnectStepId::dataFlow, ConnectStepStatus::running)};
    return flow;
}

}  // namespace

// The press shows at once, and reaches the road only when the 300 ms have
// passed; a second press within them cancels the start and stops instead.
TEST(PowerButtonView, PressesAreDebouncedBeforeTheyReachTheRoad) {
    Screen s;
    auto view = s.showButton();
    QQuickItem *hit = findItem(*view, u"powerHitArea"_s);
    ASSERT_TRUE(s.controller->enabled());

    click(*view, hit);
    EXPECT_TRUE(s.controller->isOn());
    EXPECT_EQ(s.road.captures, 1);
    s.f.clock.advance(299ms);
    drainEvents();
    EXPECT_EQ(s.road.starts, 0);
    s.f.clock.advance(1ms);
    drainEvents();
    EXPECT_EQ(s.road.starts, 1);
    EXPECT_EQ(s.road.stops, 0);

    // Two presses from off within the wait: the button shows off again, no
    // start, one stop.
    Screen twice;
    auto second = twice.showButton();
    QQuickItem *secondHit = findItem(*second, u"powerHitArea"_s);
    click(*second, secondHit);
    click(*second, secondHit);
    EXPECT_FALSE(twice.controller->isOn());
    twice.f.clock.advance(300ms);
    drainEvents();
    EXPECT_EQ(twice.road.starts, 0);
    EXPECT_EQ(twice.road.stops, 1);

    // The keyboard presses it too.
    QQuickItem *button = second->rootObject();
    button->forceActiveFocus();
    QTest::keyClick(second.get(), Qt::Key_Space);
    EXPECT_TRUE(twice.controller->isOn());
    QTest::keyClick(second.get(), Qt::Key_Return);
    EXPECT_FALSE(twice.controller->isOn());
}

TEST(PowerButtonView, APressWhileDisabledDoesNothing) {
    Screen s(false);  // no profiles
    auto view = s.showButton();
    ASSERT_FALSE(s.controller->enabled());
    click(*view, findItem(*view, u"powerHitArea"_s));
    EXPECT_FALSE(s.controller->isOn());
    s.f.clock.advance(300ms);
    drainEvents();
    EXPECT_EQ(s.road.captures + s.road.starts + s.road.stops, 0);
}

// Off and idle nothing moves, so nothing is drawn again; connecting or live,
// the pulse, the spinner and the ripples keep drawing.
TEST(PowerButtonView, DrawsOnlyWhileSomethingMoves) {
    Screen s;
    auto view = s.showHarness();
    settle(800ms);  // the first frames and any fade
    int frames = 0;
    QObject::connect(view.get(), &QQuickWindow::frameSwapped, [&] { ++frames; });
    spinFor(400ms);
    EXPECT_EQ(frames, 0);

    s.f.c().app.coreStatusProvider.set(CoreStatus::connecting);
    s.f.c().app.startTransactionProvider.set(true);
    s.f.drain();
    EXPECT_TRUE(spinUntil([&] { return frames > 10; }, 5s));

    s.f.c().app.startTransactionProvider.set(false);
    s.f.c().app.coreStatusProvider.set(CoreStatus::disconnected);
    s.f.drain();
    ASSERT_FALSE(s.controller->active());
    settle(800ms);
    frames = 0;
    spinFor(400ms);
    EXPECT_EQ(frames, 0);
}

// The pill opens the details only while the flow has steps: a dialog from
// 600 wide, a bottom sheet below; a flow without steps reads "Not connected"
// even when it was auto-repaired.
TEST(ConnectFlowSheetView, OpensAsDialogOrSheetByWindowWidth) {
    struct Case {
        int width;
        const char *opened;
        const char *notOpened;
    };
    for (const Case c :
         {Case{600, "connectFlowDialog", "connectFlowSheet"}, Case{599, "connectFlowSheet", "connectFlowDialog"}}) {
        SCOPED_TRACE(c.width);
        Screen s;
        auto view = s.showHarness({c.width, 760});
        QQuickItem *pill = findItem(*view, u"statusPill"_s);
        click(*view, pill);
        spinFor(50ms);
        EXPECT_EQ(findItem(*view, QString::fromLatin1(c.opened)), nullptr) << "no steps, no details";

        s.setFlow(tunPass());
        s.f.c().app.runTimeProvider.set(5000);
        ASSERT_TRUE(spinUntil([&] { return findItem(*view, u"statusPillChevron"_s) != nullptr; }, 2s));
        click(*view, pill);
        QQuickItem *opened = nullptr;
        ASSERT_TRUE(
            spinUntil([&] { return (opened = settledItem(*view, QString::fromLatin1(c.opened))) != nullptr; }, 5s));
        EXPECT_EQ(findItem(*view, QString::fromLatin1(c.notOpened)), nullptr);
        EXPECT_NE(findItem(opened, u"connectFlowStep4"_s), nullptr);
        EXPECT_EQ(findItem(opened, u"connectFlowEmpty"_s), nullptr);

        // Re-check keeps it open; "Select node" closes it before the flow hears.
        click(*view, findItem(opened, u"connectFlowRecheck"_s));
        EXPECT_EQ(s.rechecks, 1);
        click(*view, findItem(opened, u"stepRepair"_s));
        EXPECT_EQ(s.repairs, QList<ConnectRepair>{ConnectRepair::switchNode});
        EXPECT_TRUE(spinUntil([&] { return findItem(*view, QString::fromLatin1(c.opened)) == nullptr; }, 5s));

        // The flow ends while the details are open: only "Not connected",
        // though the state says it was auto-repaired.
        click(*view, pill);
        ASSERT_TRUE(
            spinUntil([&] { return (opened = settledItem(*view, QString::fromLatin1(c.opened))) != nullptr; }, 5s));
        ConnectFlowState ended;
        ended.autoRepaired = true;
        s.setFlow(ended);
        ASSERT_TRUE(spinUntil([&] { return findItem(opened, u"connectFlowEmpty"_s) != nullptr; }, 2s));
        EXPECT_EQ(findItem(opened, u"connectFlowEmpty"_s)->property("text").toString(), u"Not connected"_s);
        EXPECT_EQ(findItem(opened, u"connectFlowAutoRepaired"_s), nullptr);
        EXPECT_EQ(findItem(opened, u"connectFlowStep0"_s), nullptr);
    }
}

// The details, as a dialog (wide) and as a sheet (narrow), own the keyboard
// while open and give it back to the pill.
TEST(PowerViews, TheDetailsOwnTheKeyboard) {
    for (const auto &[width, name] : {std::pair{600, "connectFlowDialog"}, std::pair{599, "connectFlowSheet"}}) {
        SCOPED_TRACE(name);
        Screen s;
        auto view = s.showHarness({width, 760});
        view->requestActivate();
        s.setFlow(tunPass());
        ASSERT_TRUE(spinUntil([&] { return findItem(*view, u"statusPillChevron"_s) != nullptr; }, 2s));
        QQuickItem *pill = findItem(*view, u"statusPill"_s);
        pill->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_TRUE(pill->hasActiveFocus());
        QTest::keyClick(view.get(), Qt::Key_Space);
        QQuickItem *opened = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (opened = findItem(*view, QString::fromLatin1(name))) != nullptr; }, 5s));
        // The dialog's content scope, or the sheet's route.
        QQuickItem *modal = opened->parentItem();
        while (modal && !modal->inherits("QQuickFocusScope")) modal = modal->parentItem();
        dashboard_keys::expectOwnsTheKeyboard(
            *view, modal, [&] { return findItem(*view, QString::fromLatin1(name)) == nullptr; }, pill);
        EXPECT_EQ(s.rechecks, 0);
        EXPECT_TRUE(s.repairs.isEmpty());
    }
}

// Off, connecting and live, then the details of a TUN pass, in both
// brightnesses.
TEST(PowerViews, Pictures) {
    PELKO_PICTURES_ONLY();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Theme::instance().setDark(dark);
        Screen s;
        auto view = s.showHarness();
        dashboard_pictures::advance(600);
        EXPECT_EQ(findItem(*view, u"statusPillLabel"_s)->property("text").toString(), u"Not connected"_s);
        dashboard_pictures::check(*view, u"power_off"_s);

        s.f.c().app.startTransactionProvider.set(true);
        s.f.c().app.coreStatusProvider.set(CoreStatus::connecting);
        s.f.drain();
        ASSERT_TRUE(s.controller->connecting());
        dashboard_pictures::advance(700);
        EXPECT_NE(findItem(*view, u"powerSpinner"_s), nullptr);
        dashboard_pictures::check(*view, u"power_connecting"_s);

        s.f.c().app.startTransactionProvider.set(false);
        s.f.c().app.coreStatusProvider.set(CoreStatus::connected);
        s.f.c().app.runTimeProvider.set(3'723'000);
        ConnectFlowState done = tunPass();
        done.phase = ConnectFlowPhase::connected;
        done.autoRepaired = false;
        s.setFlow(done);
        s.f.drain();
        ASSERT_TRUE(s.controller->live());
        dashboard_pictures::advance(900);
        EXPECT_EQ(findItem(*view, u"connectionTimeText"_s)->property("text").toString(), u"01:02:03"_s);
        EXPECT_EQ(findItem(*view, u"statusPillLabel"_s)->property("text").toString(), u"Connected"_s);
        dashboard_pictures::check(*view, u"power_live"_s);

        s.setFlow(tunPass());
        EXPECT_EQ(findItem(*view, u"statusPillLabel"_s)->property("text").toString(), u"Verify real data transfer"_s);
        click(*view, findItem(*view, u"statusPill"_s));
        ASSERT_TRUE(spinUntil([&] { return findItem(*view, u"connectFlowDialog"_s) != nullptr; }, 5s));
        dashboard_pictures::check(*view, u"connect_flow_dialog"_s);
    }
    Theme::instance().setDark(false);
}

// The details of a TUN pass right to left: the step rows' rail, connectors
// and repair buttons mirror with the texts.
TEST(PowerViews, PicturesOfTheDetailsInPersian) {
    PELKO_PICTURES_ONLY();
    dashboard_pictures::Language persian(u"fa"_s);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Theme::instance().setDark(dark);
        Screen s;
        auto view = s.showHarness();
        s.setFlow(tunPass());
        s.f.drain();
        dashboard_pictures::advance(600);
        click(*view, findItem(*view, u"statusPill"_s));
        ASSERT_TRUE(spinUntil([&] { return findItem(*view, u"connectFlowDialog"_s) != nullptr; }, 5s));
        dashboard_pictures::check(*view, u"connect_flow_dialog_fa"_s);
    }
    Theme::instance().setDark(false);
}
