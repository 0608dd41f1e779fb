#include "manager/connect_flow/connect_flow_model.h"
#include "views/dashboard/power/ambient_motion.h"
#include "views/dashboard/power/connect_flow_sheet_model.h"
#include "views/dashboard/power/connect_flow_texts.h"
#include "views/dashboard/power/ripple_rings.h"
#include "flow_steps.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

QVariant role(const ConnectFlowSheetModel &m, int row, const char *key) {
    return m.data(m.index(row), ConnectFlowSheetModel::roleOf(key));
}

}  // namespace

TEST(ConnectFlowTexts, SubTextJoinsReasonAndDetail) {
    AppLocalizations texts;
    struct Case {
        const char *name;
        ConnectStepState step;
        QString expected;
    };
    const Case cases[] = {
        {"neither", step(ConnectStepId::core, ConnectStepStatus::ok), QString()},
        {"detail alone", step(ConnectStepId::nodeReach, ConnectStepStatus::ok, u"Tokyo 03 · 182 ms"_s),
         u"Tokyo 03 · 182 ms"_s},
        {"reason alone",
         step(ConnectStepId::adapterAuth, ConnectStepStatus::fail, {}, ConnectFailReason::helperNotRunning),
         u"Driver service is not running"_s},
        {"both", step(ConnectStepId::dataFlow, ConnectStepStatus::warn, u"0 B in 5 s"_s, ConnectFailReason::dataFrozen),
         u"Node connects but data is frozen · 0 B in 5 s"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(connectStepSubText(texts, c.step), c.expected);
    }
    EXPECT_EQ(connectStepLabel(texts, ConnectStepId::proxyApply), u"Apply system proxy"_s);
    EXPECT_EQ(connectRepairLabel(texts, ConnectRepair::switchNode), u"Select node"_s);
    EXPECT_EQ(connectRepairLabel(texts, ConnectRepair::reapplyProxy), u"Restore proxy"_s);
}

// The rows follow the flow: a new pass of the same length updates the rows in
// place, a stop empties them, and the chip only ever shows with steps.
TEST(ConnectFlowSheetModel, MirrorsTheFlow) {
    ConnectFlowState flow;
    flow.autoRepaired = true;
    ConnectFlowSheetModel::Ports ports;
    ports.flowState = [&flow] { return flow; };
    ConnectFlowSheetModel model(ports);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_TRUE(model.empty());
    EXPECT_FALSE(model.autoRepaired());

    flow.steps = {step(ConnectStepId::core, ConnectStepStatus::ok),
                  step(ConnectStepId::proxyApply, ConnectStepStatus::ok),
                  step(ConnectStepId::nodeReach, ConnectStepStatus::fail, u"Tokyo 03"_s,
                       ConnectFailReason::nodeUnreachable, ConnectRepair::switchNode),
                  step(ConnectStepId::dataFlow, ConnectStepStatus::pending)};
    model.refresh();
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_TRUE(model.autoRepaired());
    EXPECT_EQ(role(model, 2, "label").toString(), u"Check node reachability"_s);
    EXPECT_EQ(role(model, 2, "subText").toString(), u"Current node is not responding · Tokyo 03"_s);
    EXPECT_EQ(role(model, 2, "repairLabel").toString(), u"Select node"_s);
    EXPECT_EQ(role(model, 2, "status").toInt(), int(ConnectStepStatus::fail));
    EXPECT_FALSE(role(model, 2, "last").toBool());
    EXPECT_TRUE(role(model, 3, "last").toBool());

    // The failed step runs again: its sub text and button go at once.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    flow.steps[2] = step(ConnectStepId::nodeReach, ConnectStepStatus::running);
    model.refresh();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(role(model, 2, "subText").toString(), QString());
    EXPECT_EQ(role(model, 2, "repairLabel").toString(), QString());

    flow.steps.clear();
    model.refresh();
    EXPECT_TRUE(model.empty());
    EXPECT_FALSE(model.autoRepaired());
    EXPECT_EQ(model.rowCount(), 0);
}

// Picking another node closes the sheet before the flow hears of it, and
// opens the node page only when a running flow took the repair; the other
// repairs leave the sheet open.
TEST(ConnectFlowSheetModel, RepairsAndRecheckReachTheFlow) {
    ConnectFlowState flow;
    flow.steps = {step(ConnectStepId::core, ConnectStepStatus::fail, {}, {}, ConnectRepair::reconnect),
                  step(ConnectStepId::dataFlow, ConnectStepStatus::warn, {}, ConnectFailReason::dataFrozen,
                       ConnectRepair::switchNode),
                  step(ConnectStepId::nodeReach, ConnectStepStatus::ok)};
    QStringList events;
    bool running = true;
    int rechecks = 0;
    ConnectFlowSheetModel::Ports ports;
    ports.flowState = [&flow] { return flow; };
    ports.repair = [&](ConnectRepair r) {
        if (!running) return false;
        events << u"repair "_s + connectRepairText(r);
        return true;
    };
    ports.recheck = [&] { ++rechecks; };
    ConnectFlowSheetModel model(ports);
    QObject::connect(&model, &ConnectFlowSheetModel::closeRequested, [&] { events << u"close"_s; });
    QObject::connect(&model, &ConnectFlowSheetModel::selectNodeRequested, [&] { events << u"select node"_s; });

    model.repair(1);
    EXPECT_EQ(events, (QStringList{u"close"_s, u"repair ConnectRepair.switchNode"_s, u"select node"_s}));
    events.clear();
    model.repair(0);
    EXPECT_EQ(events, (QStringList{u"repair ConnectRepair.reconnect"_s}));
    events.clear();
    model.repair(2);  // no repair on that row
    model.repair(7);
    EXPECT_TRUE(events.isEmpty());

    running = false;
    model.repair(1);
    EXPECT_EQ(events, (QStringList{u"close"_s}));
    model.recheck();
    EXPECT_EQ(rechecks, 1);

    // Without any hooks nothing breaks.
    ConnectFlowSheetModel::Ports bare;
    bare.flowState = [&flow] { return flow; };
    ConnectFlowSheetModel lone(bare);
    lone.repair(0);
    lone.recheck();
}

// The endless motions step on one clock: the rings follow the ripple value
// 0.45 of a cycle apart, the dot breathes 0.7 to 1.3 and back, and stopping
// rests both.
TEST(AmbientMotion, RingsAndBreathFollowTheClockAndRestWhenStopped) {
    EXPECT_DOUBLE_EQ(AmbientMotion::rippleAt(0), 0);
    EXPECT_DOUBLE_EQ(AmbientMotion::rippleAt(1400), 0.5);
    EXPECT_DOUBLE_EQ(AmbientMotion::rippleAt(2800), 0);
    EXPECT_DOUBLE_EQ(AmbientMotion::breathAt(0), 0.7);
    EXPECT_NEAR(AmbientMotion::breathAt(450), 1.0, 1e-9);  // the curve is symmetric
    EXPECT_DOUBLE_EQ(AmbientMotion::breathAt(900), 1.3);
    EXPECT_NEAR(AmbientMotion::breathAt(1350), 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(AmbientMotion::breathAt(1800), 0.7);

    AmbientMotion motion;
    motion.setRunning(true);
    EXPECT_TRUE(motion.running());
    // Started a moment ago: near the start of a cycle.
    EXPECT_NEAR(motion.firstRingDiameter(), 130, 2);
    EXPECT_NEAR(motion.secondRingDiameter(), 130 + 90 * 0.45, 2);
    EXPECT_NEAR(motion.firstRingOpacity(), 0.35, 0.01);
    motion.setRunning(false);
    EXPECT_DOUBLE_EQ(motion.ripple(), 0);
    EXPECT_DOUBLE_EQ(motion.breath(), 1);
}

// Held at one moment, a running motion shows that moment however long it
// runs, and rests when stopped; released, it moves again from its next start.
TEST(AmbientMotion, HeldAtAMomentItStaysThere) {
    AmbientMotion::holdAt(1400);
    AmbientMotion motion;
    QSignalSpy ticks(&motion, &AmbientMotion::ticked);
    motion.setRunning(true);
    EXPECT_TRUE(motion.running());
    EXPECT_DOUBLE_EQ(motion.ripple(), 0.5);
    QTest::qWait(3 * AmbientMotion::kStepMs);
    EXPECT_DOUBLE_EQ(motion.ripple(), 0.5);
    EXPECT_EQ(ticks.count(), 1);
    motion.setRunning(false);
    EXPECT_FALSE(motion.running());
    EXPECT_DOUBLE_EQ(motion.ripple(), 0);

    AmbientMotion::holdAt(std::nullopt);
    motion.setRunning(true);
    EXPECT_LT(motion.ripple(), 0.1);  // from the start again
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks.count() > 3; }, 2000));
    motion.setRunning(false);
}

namespace {

QImage filled(QColor color) {
    QImage picture(100, 100, QImage::Format_ARGB32_Premultiplied);
    picture.fill(color);
    return picture;
}

// The alpha of every pixel summed, in whole pixels.
double coveredPixels(const QImage &picture) {
    double sum = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) sum += qAlpha(picture.pixel(x, y)) / 255.0;
    return sum;
}

}  // namespace

// A ring of diameter 80 and line 4 about (50, 50): its line runs 36 to 40
// from the centre, in the colour times the opacity, over what is there.
TEST(RippleRing, ColoursTheLineOnlyAndBlendsOverThePicture) {
    struct Case {
        const char *name;
        QColor under;
        double opacity;
        QPoint probe;
        QRgb expected;
    };
    const QColor clear = Qt::transparent;
    const Case cases[] = {
        {"the line's middle, full colour", clear, 1, {87, 50}, qRgba(0, 200, 0, 255)},
        {"the line's middle, at the opacity", clear, 0.5, {87, 50}, qRgba(0, 100, 0, 128)},
        {"the line's middle, straight up", clear, 1, {50, 12}, qRgba(0, 200, 0, 255)},
        {"inside the ring", clear, 1, {70, 50}, qRgba(0, 0, 0, 0)},
        {"outside the ring", clear, 1, {93, 50}, qRgba(0, 0, 0, 0)},
        {"the centre", clear, 1, {50, 50}, qRgba(0, 0, 0, 0)},
        {"over red, opaque", Qt::red, 1, {87, 50}, qRgba(0, 200, 0, 255)},
        {"over red, at half", Qt::red, 0.5, {87, 50}, qRgba(127, 100, 0, 255)},
        {"over red, off the line", Qt::red, 1, {70, 50}, qRgba(255, 0, 0, 255)},
        {"nothing at no opacity", clear, 0, {87, 50}, qRgba(0, 0, 0, 0)},
    };
    for (const Case &c : cases) {
        QImage picture = filled(c.under);
        addRippleRing(picture, QPointF(50, 50), 80, 4, QColor(0, 200, 0), c.opacity);
        const QRgb got = picture.pixel(c.probe);
        EXPECT_NEAR(qRed(got), qRed(c.expected), 1) << c.name;
        EXPECT_NEAR(qGreen(got), qGreen(c.expected), 1) << c.name;
        EXPECT_NEAR(qBlue(got), qBlue(c.expected), 1) << c.name;
        EXPECT_NEAR(qAlpha(got), qAlpha(c.expected), 1) << c.name;
    }
}

// The smoothed edges add up to the line's true area, for rings wholly in the
// picture, cut by its edges, or beyond them.
TEST(RippleRing, CoversTheAreaOfItsLine) {
    const double whole = std::numbers::pi * (40.0 * 40.0 - 36.0 * 36.0);
    struct Case {
        const char *name;
        QPointF centre;
        double diameter;
        double expected;
    };
    const Case cases[] = {
        {"in the middle", {50, 50}, 80, whole},
        {"off the pixel grid", {50.3, 49.6}, 80, whole},
        {"centred on a corner: a quarter", {0, 0}, 80, whole / 4},
        {"centred on an edge: a half", {50, 100}, 80, whole / 2},
        {"around the whole picture", {50, 50}, 300, 0},
    };
    for (const Case &c : cases) {
        QImage picture = filled(Qt::transparent);
        addRippleRing(picture, c.centre, c.diameter, 4, Qt::black, 1);
        EXPECT_NEAR(coveredPixels(picture), c.expected, 0.01 * whole) << c.name;
    }
}
