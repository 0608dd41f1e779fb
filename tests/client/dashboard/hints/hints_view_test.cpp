// The banners, the smart-switch toast, the mode and TUN row and the traffic
// bar, rendered offscreen and driven with synthetic input; their pictures
// compared with the references.

#include "app/container_fixture.h"
#include "hints_fakes.h"

#include "views/dashboard/hints/traffic_bar_model.h"
#include "widgets/color_scheme_object.h"
#include "widgets/theme.h"

#include <QAccessible>
#include <QDir>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "support/event_loop.h"
#include "support/quick_view.h"
#include "dashboard/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// Both QML modules are linked statically. Without these imports their plugins are not registered
// and the QML files loaded below would not find their types.
Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;

namespace {

const ConnectSwitchInfo kViewSwitch{u"JP 1"_s, u"JP 2"_s, true};

template <class Pred>
bool waitFor(Pred pred, int limitMs) {
    return spinUntil(pred, std::chrono::milliseconds(limitMs));
}

// The caller owns the view, and the items found in it live only as long as it does, so it must be
// kept for the whole test.
std::unique_ptr<QQuickView> show(const QUrl &source, const QVariantMap &properties, QSize size) {
    return pelko::testing::quick::showView(source, properties, size);
}

std::unique_ptr<QQuickView> showFile(const QString &file, const QVariantMap &properties, QSize size) {
    return show(QUrl(u"qrc:/qt/qml/Pelko/App/"_s + file), properties, size);
}

// `findChild` searches below the root but does not consider the root itself, hence the separate
// name check. A name that is not found fails the test and yields null.
QQuickItem *item(QQuickView &view, const QString &name) {
    auto *found =
        view.rootObject()->objectName() == name ? view.rootObject() : view.rootObject()->findChild<QQuickItem *>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// Scene coordinates match the window's, which is what the synthetic mouse events take.
QPoint centreOf(QQuickItem *it) { return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint(); }

// Keeps the event loop turning for a span of wall time.
void runFor(int ms) {
    // Has no condition to end early, unlike `waitFor`, so it suits showing that something does not
    // happen during the span.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The order of the members matters: `hints` is built from the container and the world, so it comes
// after them and is destroyed before them.
struct Hints {
    ContainerFixture f;
    HintsWorld w;
    DashboardHints hints{f.c(), w.cells(), w.hintPorts()};
};

}  // namespace

TEST(SmartSwitchToast, HoverPausesTheCountdownAndLeavingLetsItRunOut) {
    Hints h;
    h.w.notice.set(kViewSwitch);  // set before the dashboard was built: shown at once
    auto view = showFile(u"SmartSwitchToast.qml"_s, {{u"hints"_s, QVariant::fromValue(&h.hints)}}, {760, 200});
    QQuickItem *toast = view->rootObject();
    ASSERT_TRUE(waitFor([&] { return toast->property("inOut").toDouble() == 1.0; }, 2000));
    EXPECT_TRUE(toast->property("shown").toBool());

    QTest::mouseMove(view.get(), centreOf(item(*view, u"smartSwitchCard"_s)));
    // The hover reaches the toast through the event loop, so the paused value is read only after
    // the toast reports the pause.
    ASSERT_TRUE(waitFor([&] { return toast->property("countdownPaused").toBool(); }, 2000));
    const double pausedAt = toast->property("countdown").toDouble();
    // Longer than the 5 s countdown: had the hover not paused it, the toast would be gone by the
    // next check.
    runFor(5500);
    EXPECT_TRUE(toast->property("shown").toBool());
    EXPECT_TRUE(h.w.notice.value().has_value());
    EXPECT_DOUBLE_EQ(toast->property("countdown").toDouble(), pausedAt);

    // The lower left corner of the 760 by 200 view, away from the card, which ends the hover.
    QTest::mouseMove(view.get(), QPoint(5, 190));
    // Leaves room for what remains of the 5 s and for the exit after it.
    EXPECT_TRUE(waitFor([&] { return !toast->property("shown").toBool(); }, 8000));
    EXPECT_FALSE(h.w.notice.value().has_value());
    // Running out only dismisses the notice; the switch itself stays as it is.
    EXPECT_TRUE(h.w.undos.isEmpty());
}

TEST(SmartSwitchToast, SwitchBackDismissesBeforeTheUndoAndAnInfoDuringTheExitIsShownAgain) {
    Hints h;
    auto view = showFile(u"SmartSwitchToast.qml"_s, {{u"hints"_s, QVariant::fromValue(&h.hints)}}, {760, 200});
    QQuickItem *toast = view->rootObject();
    EXPECT_FALSE(toast->property("shown").toBool());
    EXPECT_EQ(toast->height(), 200);  // the view sizes it; its own wish is no space
    EXPECT_EQ(toast->implicitHeight(), 0);

    h.w.notice.set(kViewSwitch);
    ASSERT_TRUE(waitFor([&] { return toast->property("inOut").toDouble() == 1.0; }, 2000));
    // Clicked only after the entrance has finished, so the button is at rest where its centre is
    // computed.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item(*view, u"smartSwitchBack"_s)));
    ASSERT_EQ(h.w.undos.size(), 1);
    EXPECT_EQ(h.w.undos[0].first, kViewSwitch);
    EXPECT_FALSE(h.w.undos[0].second);
    EXPECT_TRUE(waitFor([&] { return !toast->property("shown").toBool(); }, 2000));

    // A second switch arrives while the exit of the first plays.
    h.w.notice.set(kViewSwitch);
    ASSERT_TRUE(waitFor([&] { return toast->property("inOut").toDouble() == 1.0; }, 2000));
    // Cleared directly, not through the button, so the toast starts its exit without a further
    // undo.
    h.w.notice.set(std::nullopt);
    // Waits until the exit has visibly begun. Setting the next info earlier could replace the
    // first without an exit in between, and the turn back would go untested.
    ASSERT_TRUE(waitFor([&] { return toast->property("inOut").toDouble() < 1.0; }, 2000));
    h.w.notice.set(ConnectSwitchInfo{u"JP 2"_s, u"JP 3"_s, true});
    ASSERT_TRUE(waitFor([&] { return toast->property("inOut").toDouble() == 1.0; }, 2000));
    EXPECT_TRUE(toast->property("shown").toBool());
    EXPECT_LT(toast->property("countdown").toDouble(), 0.5);  // a fresh 5 s
}

TEST(HintBanners, IgnoreCountsAndHidesSelectNodeDoesNotCount) {
    Hints h;
    auto view = showFile(u"DataStuckHintBanner.qml"_s, {{u"hints"_s, QVariant::fromValue(&h.hints)}}, {760, 200});
    QQuickItem *banner = view->rootObject();
    // With its cell false the banner is hidden and asks for no height, so it leaves no gap in a
    // column.
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(banner->implicitHeight(), 0);

    h.w.dataStuck.set(true);
    // The banner opens gradually; waiting for its full height keeps the click from landing where
    // the button has not arrived yet.
    ASSERT_TRUE(waitFor([&] { return banner->implicitHeight() == banner->property("openHeight").toDouble(); }, 2000));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item(*view, u"dataStuckIgnore"_s)));
    EXPECT_FALSE(h.w.dataStuck.value());
    // The write follows the click asynchronously. Until it lands, `value` yields 0 for the missing
    // key and the wait goes on.
    EXPECT_TRUE(waitFor([&] { return h.w.store.value(DashboardHints::dataStuckIgnoresKey()) == 1; }, 2000));
    EXPECT_TRUE(waitFor([&] { return !banner->isVisible(); }, 2000));

    QSignalSpy pageAsked(&h.hints, &DashboardHints::nodeSelectionRequested);
    // Shows the same banner a second time with the count at 1, so a wrong count by the other
    // button would make it 2.
    h.w.dataStuck.set(true);
    ASSERT_TRUE(waitFor([&] { return banner->implicitHeight() == banner->property("openHeight").toDouble(); }, 2000));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item(*view, u"dataStuckAction"_s)));
    EXPECT_FALSE(h.w.dataStuck.value());
    EXPECT_EQ(pageAsked.count(), 1);
    // Lets a count started by mistake finish before the store is compared.
    h.f.drain();
    EXPECT_EQ(h.w.store.value(DashboardHints::dataStuckIgnoresKey()), 1);
}

namespace {

// WCAG 2 contrast of two opaque colours.
double contrast(const QColor &a, const QColor &b) {
    // Each channel is first made linear, then weighted by how bright the eye finds it. White has
    // luminance 1 and black 0, so the contrast of the two is 1.05 / 0.05 = 21, and that of equal
    // colours is 1. Taking the larger one as numerator makes the order of the arguments
    // irrelevant. Alpha is ignored, so translucent colours must go through `over` first.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` (maybe translucent) laid over the opaque `under`.
QColor over(const QColor &top, const QColor &under) {
    // Mixes channel by channel in proportion to the alpha. With alpha 0.25, a top of 1.0 over 0.2
    // gives 0.25 + 0.15 = 0.4. The result is opaque.
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
                            float(top.greenF() * a + under.greenF() * (1 - a)),
                            float(top.blueF() * a + under.blueF() * (1 - a)));
}

}  // namespace

// The banners' texts and their Ignore button read on the tinted card (4.5:1,
// body and label text being small), on the dashboard's surface, in both themes.
TEST(HintBanners, TextsAndButtonsContrastWithTheTintedCard) {
    Hints h;
    h.w.dataStuck.set(true);
    h.w.enhanced.set(true);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The theme is one object shared by the whole process, so it is set before the view is
        // built and put back to light at the end.
        Theme::instance().setDark(dark);
        for (const char *banner : {"DataStuckHintBanner.qml", "EnhancedHintBanner.qml"}) {
            SCOPED_TRACE(banner);
            auto view =
                showFile(QString::fromLatin1(banner), {{u"hints"_s, QVariant::fromValue(&h.hints)}}, {760, 200});
            // Each banner gives the prefix of its own object names, which lets one loop look up
            // the card, text and button of both.
            const QString prefix = view->rootObject()->property("namePrefix").toString();
            // The card's tint may be translucent; what the reader sees behind the text is the tint
            // laid over the surface, so that is the colour to measure against.
            const QColor card = over(item(*view, prefix + u"Card"_s)->property("color").value<QColor>(),
                                     Theme::instance().scheme()->surface());
            const QColor text = item(*view, prefix + u"Text"_s)->property("color").value<QColor>();
            // The button's label is its content item and carries the colour actually drawn; the
            // button itself would not give it.
            auto *ignore = qobject_cast<QQuickItem *>(
                item(*view, prefix + u"Ignore"_s)->property("contentItem").value<QObject *>());
            ASSERT_NE(ignore, nullptr);
            const QColor ignoreLabel = ignore->property("color").value<QColor>();
            EXPECT_GE(contrast(text, card), 4.5) << text.name().toStdString() << " on " << card.name().toStdString();
            EXPECT_GE(contrast(ignoreLabel, card), 4.5)
                << ignoreLabel.name().toStdString() << " on " << card.name().toStdString();
        }
    }
    Theme::instance().setDark(false);
}

TEST(SecondaryControls, OneRowWhenTheLabelsFitElseStacked) {
    ContainerFixture f;
    HintsWorld w;
    SecondaryControlsModel model(f.c(), w.controlPorts());
    auto view = showFile(u"SecondaryControls.qml"_s, {{u"model"_s, QVariant::fromValue(&model)}}, {760, 120});
    QQuickItem *root = view->rootObject();
    QQuickItem *pill = item(*view, u"modePill"_s);
    QQuickItem *tun = item(*view, u"tunRow"_s);
    EXPECT_TRUE(root->property("oneRow").toBool());
    // Two spans overlap only if each begins before the other ends, so both vertical checks are
    // needed; the one on x then puts the TUN row to the right of the pill.
    EXPECT_LT(tun->y(), pill->y() + pill->height());  // side by side
    EXPECT_LT(pill->y(), tun->y() + tun->height());
    EXPECT_GT(tun->x(), pill->x() + pill->width());

    view->resize(300, 120);
    // The new size reaches the root item through the event loop, so the layout is read only after
    // the width has arrived.
    ASSERT_TRUE(waitFor([&] { return root->width() == 300; }, 2000));
    EXPECT_FALSE(root->property("oneRow").toBool());
    EXPECT_EQ(tun->x(), 0);
    // Stacked, the TUN row sits 10 below the pill, flush left.
    EXPECT_EQ(tun->y(), pill->height() + 10);
}

namespace {

// What a screen reader hears of a mode segment: a radio button, checked or not.
bool heardChecked(QQuickItem *segment) {
    // Accessibility is usually inactive until an assistive tool asks for it. Turning it on lets
    // the segment be queried as a screen reader would do it.
    QAccessible::setActive(true);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(segment);
    // Reported and answered with false, since the checks below would dereference null.
    if (!iface) {
        ADD_FAILURE() << "no accessible interface";
        return false;
    }
    EXPECT_EQ(iface->role(), QAccessible::RadioButton);
    EXPECT_TRUE(iface->state().checkable);
    return iface->state().checked;
}

}  // namespace

TEST(SecondaryControls, ModeSegmentsFollowTheModeAndTapsChangeIt) {
    ContainerFixture f;
    HintsWorld w;
    SecondaryControlsModel model(f.c(), w.controlPorts());
    auto view = showFile(u"SecondaryControls.qml"_s, {{u"model"_s, QVariant::fromValue(&model)}}, {760, 120});
    QQuickItem *rule = item(*view, u"modeRule"_s);
    QQuickItem *global = item(*view, u"modeGlobal"_s);

    // Direct leaves both of these segments unselected. Rule comes last on purpose: the taps after
    // the loop rely on it being the stored mode.
    const struct {
        Mode mode;
        bool rule, global;
    } cases[] = {{Mode::global, false, true}, {Mode::direct, false, false}, {Mode::rule, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(pelko::enumName(c.mode).toStdString());
        // Changes the stored config and not the control, so the segments must follow the model.
        f.c().config.patchClashConfigProvider.update([&c](ClashConfig cfg) {
            cfg.mode = c.mode;
            return cfg;
        });
        EXPECT_EQ(rule->property("selected").toBool(), c.rule);
        EXPECT_EQ(global->property("selected").toBool(), c.global);
        EXPECT_EQ(heardChecked(rule), c.rule);
        EXPECT_EQ(heardChecked(global), c.global);
    }

    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(global));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(rule));  // the selected one, again
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item(*view, u"tunSwitch"_s)));
    // The label beside the switch takes taps too and acts like the switch.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item(*view, u"tunText"_s)));
    // A press asks for the mode; until it changes, the segment is not checked.
    EXPECT_FALSE(heardChecked(global));
    EXPECT_TRUE(heardChecked(rule));
    EXPECT_EQ(w.modes, (QList<Mode>{Mode::global, Mode::rule}));
    // The fake port leaves the stored TUN setting off, so both taps ask for on. A switch that
    // flipped a state of its own would have asked for true and then false.
    EXPECT_EQ(w.takeovers, (QList<bool>{true, true}));
}

TEST(DashboardHints, PicturesOfBannersToastControlsAndTrafficBar) {
    PELKO_PICTURES_ONLY();
    Hints h;
    h.w.dataStuck.set(true);
    h.w.enhanced.set(true);
    h.w.notice.set(kViewSwitch);
    SecondaryControlsModel controls(h.f.c(), h.w.controlPorts());
    TrafficBarModel traffic(h.f.c());
    AppCells &app = h.f.c().app;
    Ring<Traffic> ring = std::make_shared<FixedList<Traffic>>(30);
    // 3,407,872 / 1,048,576 = 3.25, which the bar shows as 3.3MB/s.
    ring->add(Traffic{1536, 3'407'872});
    app.trafficsProvider.set(ring);
    // In the bar's units these are 50 MB up and about 1.2 GB down, so the picture holds different
    // units.
    app.totalTrafficProvider.set(Traffic{52'428'800, 1'288'490'189});

    // The directory and the scene in it are removed when this object goes, so it has to outlive
    // the views that load the file.
    QTemporaryDir dir;
    const QString file = dir.filePath(u"HintsScene.qml"_s);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(R"(import QtQuick
import Pelko
import Pelko.App
Rectangle {
    id: scene
    required property DashboardHints hints
    required property SecondaryControlsModel controls
    required property TrafficBarModel traffic
    color: Theme.scheme.surface
    Column {
        x: 16; y: 6; width: parent.width - 32; spacing: 14
        DataStuckHintBanner { width: parent.width; hints: scene.hints }
        EnhancedHintBanner { width: parent.width; hints: scene.hints }
        SecondaryControls { width: parent.width; model: scene.controls }
        TrafficBar { width: parent.width; model: scene.traffic }
    }
    SmartSwitchToast {
        objectName: "toast"
        hints: scene.hints
        anchors.left: parent.left; anchors.right: parent.right
        anchors.bottom: parent.bottom; anchors.bottomMargin: 24
    }
}
)");
    // Flushes the text to disk; the engine opens the file by its path and could otherwise read an
    // incomplete scene.
    out.close();

    // The scene declares all three as required, so it cannot be created if one is left out.
    const auto properties = QVariantMap{{u"hints"_s, QVariant::fromValue(&h.hints)},
                                        {u"controls"_s, QVariant::fromValue(&controls)},
                                        {u"traffic"_s, QVariant::fromValue(&traffic)}};
    for (bool dark : {false, true}) {
        Theme::instance().setDark(dark);
        // Clearing first makes the next line a real change. Setting the same value again would
        // not, and the second theme's picture needs a newly shown notice as well.
        h.w.notice.set(std::nullopt);
        h.w.notice.set(kViewSwitch);
        auto view = show(QUrl::fromLocalFile(file), properties, {760, 760});
        QQuickItem *toast = item(*view, u"toast"_s);
        // Hovered, so the countdown bar stays where the picture catches it.
        dashboard_pictures::advance(600);
        ASSERT_EQ(toast->property("inOut").toDouble(), 1.0);
        QTest::mouseMove(view.get(), centreOf(item(*view, u"smartSwitchCard"_s)));
        dashboard_pictures::advance(300);
        // The interface font's figures are one width: rates do not jitter.
        QQuickItem *rate = item(*view, u"downRate"_s);
        // Taken from the rendered item, so the font checked is the one really in use. In a font
        // with proportional figures "111" would be narrower than "888".
        const QFontMetricsF metrics(rate->property("font").value<QFont>());
        EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(u"111"_s), metrics.horizontalAdvance(u"888"_s));
        EXPECT_EQ(rate->property("text").toString(), u"3.3MB/s"_s);
        dashboard_pictures::check(*view, u"hints"_s);
    }
    // Back to light, since the theme is shared with the tests that run after this one.
    Theme::instance().setDark(false);
}
