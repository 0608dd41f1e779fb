// The ten cards on screen, over a state container: what they show, what a
// tap, a switch and a segment write, and the sheets and tips they open; their
// pictures, light and dark, compared with the references.

#include "app/container_fixture.h"

#include "l10n/app_localizations.h"
#include "views/dashboard/cards/memory_info_model.h"
#include "views/dashboard/cards/mode_card_models.h"
#include "views/dashboard/cards/status_card_models.h"
#include "views/network_setting/network_setting_model.h"
#include "widgets/color_scheme_object.h"
#include "widgets/common_theme.h"
#include "widgets/theme.h"

#include <QAccessible>
#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "support/event_loop.h"
#include "support/quick_view.h"
#include "dashboard/modal_keys.h"
#include "dashboard/pictures.h"
#include "support/qt_tree_path.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

// A static QML plugin registers its types only when something refers to it, so both modules are
// named here; the scenes loaded below could not resolve their imports otherwise.
Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;

namespace {

// Lets a fixed time pass where there is no condition to test, such as a sheet still moving after
// its item exists. Where a result can be tested, waitFor is used instead.
void settle(int ms = 500) { spinFor(std::chrono::milliseconds(ms)); }

// The predicate runs until it holds or limitMs is over, so it must bear being called many times.
// Those that wait for an item to appear use find, since item would record a failure on a try that
// comes too early.
template <class Pred>
bool waitFor(Pred pred, int limitMs = 5000) {
    return spinUntil(pred, std::chrono::milliseconds(limitMs));
}

// Holds the container and the models the cards show. The view gets plain pointers to these models,
// so a Gallery has to be declared before its view and outlive it.
struct Gallery {
    Gallery() {
        // The tests compare English texts such as "No network" and "Rule", so the language is
        // loaded before a view is made.
        AppLocalizations::load(Locale{u"en"_s, std::nullopt, std::nullopt});
        auto &app = f.c().app;
        // The capacity equals the number of samples added below, so none is pushed out.
        auto ring = std::make_shared<FixedList<Traffic>>(30);
        // A formula instead of random numbers keeps the speed graph the same on each run, which
        // the pictures need. For i = 29 it gives 1 * 40'000 = 40'000 and 4 * 120'000 + 261'000 =
        // 741'000.
        for (int i = 0; i < 30; ++i) ring->add(Traffic{(i % 7) * 40'000, (i % 5) * 120'000 + i * 9'000});
        app.trafficsProvider.set(ring);
        // The first number is the upload: 48 * 1024 * 1024 bytes is what the traffic card must
        // show as "48" and "MB".
        app.totalTrafficProvider.set(Traffic{48 * 1024 * 1024, 312 * 1024 * 1024});
        app.localIpProvider.set(u"192.168.1.23"_s);
        // The flag means that a check is running. False with an address shows the address, true
        // shows the loading item, and false without an address shows the timeout.
        f.c().view.networkDetectionProvider.set({false, IpInfo{u"203.0.113.45"_s, u"jp"_s}});
        // Rule mode and TUN off are the starting point the tests count on: "rule" is the current
        // mode, and one press of the TUN switch turns it on.
        f.c().config.patchClashConfigProvider.update([](ClashConfig c) {
            c.mode = Mode::rule;
            c.tun.enable = false;
            return c;
        });

        MemoryInfoModel::Ports memoryPorts;
        // A fixed reading in bytes, so the card shows exactly "186" and "MB" instead of the real
        // use of the test process.
        memoryPorts.ownMemory = [] { return qint64(186) * 1024 * 1024; };
        memoryPorts.engineAttached = [] { return false; };
        // The port captures this, as do the message and mode ports below, so a Gallery must stay
        // at the address where it was built.
        memoryPorts.requestGc = [this] { ++gcs; };
        // The work runs on a later turn of the event loop, never inside the call, so a test has to
        // wait for the memory value instead of reading it at once.
        memoryPorts.afterNextFrame = [](std::function<void()> fn) { QTimer::singleShot(0, std::move(fn)); };
        memory = std::make_unique<MemoryInfoModel>(std::move(memoryPorts));

        NetworkDetectionCardModel::Ports detectionPorts;
        // Keeps the text of each message, so a test can compare it without looking for a tip on
        // screen.
        detectionPorts.showMessage = [this](MessageRequest r) { tips.append(r.message); };
        detection = std::make_unique<NetworkDetectionCardModel>(f.c(), std::move(detectionPorts));

        OutboundModeModel::Ports modePorts;
        // The port records the request and writes nothing to the container, so "rule" stays the
        // current mode after a tap on "global". A test that needs another mode on screen writes it
        // to the provider itself.
        modePorts.changeMode = [this](Mode m) { modeChanges.append(m); };
        mode = std::make_unique<OutboundModeModel>(f.c(), std::move(modePorts));
    }

    // Builds a window over the models. The import path and the initial properties must be in place
    // before setSource, which creates the root object. The width of 230 leaves room for the
    // traffic legend; 110 does not.
    std::unique_ptr<QQuickView> show(double cardWidth = 230) {
        auto view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(u"qrc:/qt/qml"_s);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(760, 760);
        // The names must match properties of the scene's root object. The models stay owned by the
        // Gallery; the scene only borrows them.
        view->setInitialProperties({{u"trafficUsage"_s, QVariant::fromValue(&usage)},
                                    {u"networkSpeed"_s, QVariant::fromValue(&speed)},
                                    {u"memoryInfo"_s, QVariant::fromValue(memory.get())},
                                    {u"networkDetection"_s, QVariant::fromValue(detection.get())},
                                    {u"intranetIp"_s, QVariant::fromValue(&intranet)},
                                    {u"outboundMode"_s, QVariant::fromValue(mode.get())},
                                    {u"tunOption"_s, QVariant::fromValue(&tun)},
                                    {u"systemProxyOption"_s, QVariant::fromValue(&systemProxy)},
                                    {u"vpnOption"_s, QVariant::fromValue(&vpn)},
                                    {u"network"_s, QVariant::fromValue(&network)},
                                    {u"cardWidth"_s, cardWidth}});
        view->setSource(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_CARDS_GALLERY)));
        // Turns each QML error into a failure with its own text, which says more than a status
        // other than Ready.
        for (const auto &e : view->errors()) ADD_FAILURE() << e.toString().toStdString();
        view->show();
        settle();
        return view;
    }

    // Must stay the first member: the models below are initialized from f.c(), and as members are
    // destroyed in reverse order, they go before the container they read.
    ContainerFixture f;
    int gcs = 0;
    QStringList tips;
    QList<Mode> modeChanges;
    TrafficUsageCardModel usage{f.c()};
    NetworkSpeedCardModel speed{f.c()};
    IntranetIpCardModel intranet{f.c()};
    QuickOptionModel tun{f.c(), QuickOptionModel::Kind::tun};
    QuickOptionModel systemProxy{f.c(), QuickOptionModel::Kind::systemProxy};
    QuickOptionModel vpn{f.c(), QuickOptionModel::Kind::vpn};
    NetworkSettingModel network{f.c()};
    std::unique_ptr<MemoryInfoModel> memory;
    std::unique_ptr<NetworkDetectionCardModel> detection;
    std::unique_ptr<OutboundModeModel> mode;
};

// Items a Repeater or a Loader made are found through the visual tree.
void collect(QQuickItem *from, const QString &name, QList<QQuickItem *> &out) {
    // Goes depth first, an item before its children, so the first match in the list is the first
    // met on the way down. Hidden items are collected too, which is why some tests also ask
    // isVisible.
    if (from->objectName() == name) out.append(from);
    for (QQuickItem *child : from->childItems()) collect(child, name, out);
}

QList<QQuickItem *> items(QQuickView &view, const QString &name) {
    QList<QQuickItem *> out;
    // Starts at the window's content item and not at the root object, so items placed beside the
    // root are found as well.
    collect(view.contentItem(), name, out);
    return out;
}

// Gives null without a failure when nothing matches, as a wait for an item needs.
QQuickItem *find(QQuickView &view, const QString &name) { return items(view, name).value(0, nullptr); }

QQuickItem *item(QQuickView &view, const QString &name) {
    QQuickItem *found = find(view, name);
    // The failure does not stop the test, and null is still returned; click has its own check for
    // it.
    if (!found) ADD_FAILURE() << "no item " << name.toStdString();
    return found;
}

void click(QQuickView &view, QQuickItem *target) {
    // The assertion leaves only this helper; the calling test goes on with its next line.
    ASSERT_NE(target, nullptr);
    // mouseClick wants window coordinates, so the item's centre is mapped first: an item of 100 by
    // 40 whose corner lies at (20, 10) in the scene is clicked at (70, 30).
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
}

// A missing item and an empty text both give an empty string, so a wait for a certain text simply
// goes on until the item exists and shows it.
QString textOf(QQuickView &view, const QString &name) {
    QQuickItem *found = find(view, name);
    return found ? found->property("text").toString() : QString();
}

}  // namespace

TEST(CardsGallery, ShowsTheStateInLightAndDark) {
    Gallery g;
    for (const bool dark : {false, true}) {
        // The theme is one object shared by the whole process, so it is set before the view is
        // built and put back to light at the end for the tests that follow.
        Theme::instance().setDark(dark);
        auto view = g.show();
        ASSERT_EQ(view->status(), QQuickView::Ready);
        EXPECT_EQ(item(*view, u"networkSpeedCard"_s)->height(), 174);
        EXPECT_EQ(item(*view, u"memoryInfoCard"_s)->height(), 80);
        // The reading arrives through the event loop, so it is waited for; the texts below come
        // from values set before the view existed.
        EXPECT_TRUE(waitFor([&] { return textOf(*view, u"memoryValue"_s) == u"186"_s; }));
        EXPECT_EQ(textOf(*view, u"memoryUnit"_s), u"MB"_s);
        // The number and its unit are two items, joined here for one comparison.
        EXPECT_EQ(textOf(*view, u"trafficUpValue"_s) + textOf(*view, u"trafficUpUnit"_s), u"48MB"_s);
        ASSERT_NE(find(*view, u"trafficLegend"_s), nullptr);
        EXPECT_TRUE(find(*view, u"trafficLegend"_s)->isVisible());
        EXPECT_EQ(textOf(*view, u"detectionFlag"_s), u"🇯🇵"_s);
        EXPECT_EQ(textOf(*view, u"detectionIp"_s), u"203.0.113.45"_s);
        EXPECT_EQ(textOf(*view, u"intranetAddress"_s), u"192.168.1.23"_s);
    }
    Theme::instance().setDark(false);
}

TEST(CardsGallery, LinesFollowTheirCellsWithoutHtml) {
    Gallery g;
    auto view = g.show();
    // An outside text that looks like markup stays text.
    g.f.c().app.localIpProvider.set(u"<b>10.0.0.1</b>"_s);
    EXPECT_TRUE(waitFor([&] { return textOf(*view, u"intranetAddress"_s) == u"<b>10.0.0.1</b>"_s; }));
    // The text property returns the same string however it is drawn, so the comparison above
    // cannot tell markup from plain text; the format can.
    EXPECT_EQ(item(*view, u"intranetAddress"_s)->property("textFormat").toInt(), int(Qt::PlainText));
    // The address has three states: a text is shown as it is, an empty one means no network, and
    // no value at all means it is still being looked up.
    g.f.c().app.localIpProvider.set(u""_s);
    EXPECT_TRUE(waitFor([&] { return textOf(*view, u"intranetNoNetwork"_s) == u"No network"_s; }));
    g.f.c().app.localIpProvider.set(std::nullopt);
    EXPECT_TRUE(waitFor([&] { return find(*view, u"intranetLoading"_s); }));

    g.f.c().view.networkDetectionProvider.set({true, std::nullopt});
    EXPECT_TRUE(waitFor([&] { return find(*view, u"detectionLoading"_s); }));
    g.f.c().view.networkDetectionProvider.set({false, std::nullopt});
    EXPECT_TRUE(waitFor([&] { return textOf(*view, u"detectionTimeout"_s) == u"timeout"_s; }));
    // The flag's item stays in the tree after the timeout and is only hidden, so it is looked up
    // with item and asked for its visibility.
    EXPECT_FALSE(item(*view, u"detectionFlag"_s)->isVisible());
}

TEST(CardsGallery, TapsSwitchesAndSheets) {
    Gallery g;
    auto view = g.show();

    // A row tap changes the mode, also to the current one; the radio of the
    // current mode and its selected segment do nothing.
    click(*view, item(*view, u"modeRow_rule"_s));
    // This radio lies inside the row just tapped. Were its click passed on to the row, Mode::rule
    // would stand twice in the list below.
    click(*view, item(*view, u"modeRadio_rule"_s));
    click(*view, item(*view, u"modeRow_global"_s));
    EXPECT_EQ(g.modeChanges, (QList<Mode>{Mode::rule, Mode::global}));
    g.modeChanges.clear();
    QQuickItem *tabs = item(*view, u"modeTabs"_s);
    // The rectangles are in the strip's own coordinates, "rule" at 0 and "global" at 1, so their
    // centres still need mapToScene.
    const QRectF ruleSegment = tabs->property("segmentRects").toList().value(0).toRectF();
    const QRectF globalSegment = tabs->property("segmentRects").toList().value(1).toRectF();
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, tabs->mapToScene(ruleSegment.center()).toPoint());
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, tabs->mapToScene(globalSegment.center()).toPoint());
    // The rule segment was clicked first, so once "global" has arrived, a list holding nothing
    // else shows that the first click asked for nothing.
    EXPECT_TRUE(waitFor([&] { return !g.modeChanges.isEmpty(); }));
    EXPECT_EQ(g.modeChanges, (QList<Mode>{Mode::global}));

    // The TUN switch writes the setting; the card elsewhere opens the sheet.
    QQuickItem *tunCard = item(*view, u"tunButtonCard"_s);
    QQuickItem *tunSwitch = nullptr;
    // The option cards give their switches the same object name, so the one lying inside the TUN
    // card is picked.
    for (auto *s : items(*view, u"optionSwitch"_s))
        if (tunCard->isAncestorOf(s)) tunSwitch = s;
    click(*view, tunSwitch);
    // The setting is read straight after the click, so the write must happen within it; the
    // switch's own look may follow later and is waited for.
    EXPECT_TRUE(g.f.c().config.patchClashConfigProvider.value().tun.enable);
    EXPECT_TRUE(waitFor([&] { return tunSwitch->property("checked").toBool(); }));
    QObject *sheets = view->rootObject()->property("sheets").value<QObject *>();
    ASSERT_NE(sheets, nullptr);
    // Pressing the switch must not count as a tap on the card around it, so no sheet may be open
    // yet.
    EXPECT_EQ(sheets->property("openCount").toInt(), 0);
    // The point 40 right and 20 down from the card's corner lies away from the switch, so this tap
    // reaches the card itself.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, tunCard->mapToScene(QPointF(40, 20)).toPoint());
    EXPECT_TRUE(waitFor([&] { return sheets->property("openCount").toInt() == 1; }));
    EXPECT_TRUE(waitFor([&] { return find(*view, u"tunButtonCardSheet"_s); }));

    // The sheet holds the keyboard until Escape dismisses it.
    QQuickItem *route = item(*view, u"tunButtonCardSheet"_s)->parentItem();
    while (route && !route->inherits("QQuickFocusScope")) route = route->parentItem();
    // The climb above ends at the nearest focus scope around the sheet, which is the item expected
    // to hold the focus. The last argument reports the dismissal: no sheet is counted as open.
    dashboard_keys::expectOwnsTheKeyboard(*view, route, [&] { return sheets->property("openCount").toInt() == 0; });
}

// Each quick-option sheet holds its network rows; a switch row writes its one
// field, the stack comes from the options dialog, and a dismissed dialog or a
// list page that hands back nothing changes nothing.
TEST(CardsGallery, TheSheetsEditTheNetworkSettings) {
    Gallery g;
    auto view = g.show();
    QObject *sheets = view->rootObject()->property("sheets").value<QObject *>();
    ASSERT_NE(sheets, nullptr);
    // Taps the card near its corner and waits for the sheet, whose name is the card's with "Sheet"
    // added. The pause lets the sheet come to rest, since click aims at where a row lies at that
    // moment.
    auto openSheet = [&](const QString &card) {
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, item(*view, card)->mapToScene(QPointF(40, 20)).toPoint());
        EXPECT_TRUE(waitFor([&] { return find(*view, card + u"Sheet"_s) != nullptr; }));
        settle(400);
    };
    // Waits until no sheet is counted as open, then lets the old one move away, so the next tap
    // lands on a card and not on the leaving sheet.
    auto closeSheet = [&] {
        QTest::keyClick(view.get(), Qt::Key_Escape);
        EXPECT_TRUE(waitFor([&] { return sheets->property("openCount").toInt() == 0; }));
        settle(400);
    };
    // Copies taken before the first edit. Each expected value below is such a copy with only the
    // tapped fields changed, so comparing the whole struct also shows that no other field moved.
    const ClashConfig patch = g.f.c().config.patchClashConfigProvider.value();
    const NetworkProps network = g.f.c().config.networkSettingProvider.value();
    const VpnProps vpn = g.f.c().config.vpnSettingProvider.value();

    openSheet(u"tunButtonCard"_s);
    click(*view, item(*view, u"tunSwitchRow"_s));
    EXPECT_TRUE(g.f.c().config.patchClashConfigProvider.value().tun.enable);
    QQuickItem *stackRow = item(*view, u"stackModeRow"_s);
    EXPECT_EQ(stackRow->property("subtitle").toString(), u"mixed"_s);
    click(*view, stackRow);
    // The first option is gvisor, as the check after the click shows. The dialog must be there
    // before its option can be clicked, so a missing one ends the test.
    ASSERT_TRUE(waitFor([&] { return find(*view, u"option_0"_s) != nullptr; }));
    settle(400);
    click(*view, item(*view, u"option_0"_s));
    EXPECT_TRUE(waitFor([&] { return g.f.c().config.patchClashConfigProvider.value().tun.stack == TunStack::gvisor; }));
    EXPECT_TRUE(waitFor([&] { return stackRow->property("subtitle").toString() == u"gvisor"_s; }));
    {
        ClashConfig expected = patch;
        expected.tun.enable = true;
        expected.tun.stack = TunStack::gvisor;
        EXPECT_TRUE(g.f.c().config.patchClashConfigProvider.value() == expected);
    }
    closeSheet();

    openSheet(u"systemProxyButtonCard"_s);
    click(*view, item(*view, u"systemProxySwitchRow"_s));
    {
        NetworkProps expected = network;
        // The opposite of the stored value, not a fixed one, because the Gallery does not set this
        // field and the test should hold for either default.
        expected.systemProxy = !network.systemProxy;
        EXPECT_TRUE(g.f.c().config.networkSettingProvider.value() == expected);
    }
    closeSheet();

    openSheet(u"vpnButtonCard"_s);
    click(*view, item(*view, u"vpnSwitchRow"_s));
    click(*view, item(*view, u"vpnSystemProxySwitchRow"_s));
    {
        VpnProps expected = vpn;
        expected.enable = !vpn.enable;
        expected.systemProxy = !vpn.systemProxy;
        EXPECT_TRUE(g.f.c().config.vpnSettingProvider.value() == expected);
    }
    // The VPN sheet's stack row edits the same field as the TUN sheet's.
    QQuickItem *vpnStack = nullptr;
    // The search also returns rows that are in the tree but not visible, such as one left from the
    // TUN sheet, so only a visible row counts as the VPN sheet's.
    for (QQuickItem *row : items(*view, u"stackModeRow"_s))
        if (row->isVisible()) vpnStack = row;
    ASSERT_NE(vpnStack, nullptr);
    EXPECT_EQ(vpnStack->property("subtitle").toString(), u"gvisor"_s);
    closeSheet();
}

// The list page hands back a list, an empty one included, or nothing.
TEST(CardsGallery, TheBypassListStoresWhatThePageHandsBack) {
    // Calls the model directly, without a view; the test after this one goes through the row and
    // its page.
    Gallery g;
    const QStringList before = g.f.c().config.networkSettingProvider.value().bypassDomain;
    // With an empty list to begin with, "unchanged" and "emptied" would look the same.
    ASSERT_FALSE(before.isEmpty());
    // An invalid QVariant stands for a page that hands back nothing, and the stored list must
    // stay. An empty list is a real answer and clears it, as the last step checks.
    g.network.setBypassDomain(QVariant());
    EXPECT_EQ(g.f.c().config.networkSettingProvider.value().bypassDomain, before);
    // The new list replaces the stored one; nothing from before is kept or merged.
    g.network.setBypassDomain(QVariantList{u"a.example"_s, u"b.example"_s});
    EXPECT_EQ(g.f.c().config.networkSettingProvider.value().bypassDomain,
              (QStringList{u"a.example"_s, u"b.example"_s}));
    g.network.setBypassDomain(QVariantList{});
    EXPECT_TRUE(g.f.c().config.networkSettingProvider.value().bypassDomain.isEmpty());
    EXPECT_TRUE(g.network.bypassDomain().isEmpty());
}

// The bypass row opens the list page over the stored list and stores what
// the page hands back when it is left: an edit, an emptied list, no change.
TEST(CardsGallery, TheBypassRowStoresTheListItsPageHandsBack) {
    // edit works on the open page's model as a user would, and expected derives the stored list
    // from the one before, so no case depends on what the default entries are.
    struct Case {
        const char *name;
        std::function<void(QObject &model)> edit;
        std::function<QStringList(const QStringList &before)> expected;
    };
    const QList<Case> cases{
        {"an entry added and one deleted",
         [](QObject &model) {
             // The model is known here only as a QObject, so its methods are called by name. From
             // a stored a, b the addition gives a, b, new.example, and deleting the first entry
             // leaves b, new.example.
             QMetaObject::invokeMethod(&model, "addOrEdit", Q_ARG(QString, QString()), Q_ARG(QString, u"new.example"_s),
                                       Q_ARG(bool, true));
             const QString first = model.property("items").toStringList().value(0);
             QMetaObject::invokeMethod(&model, "toggleSelected", Q_ARG(QString, first));
             QMetaObject::invokeMethod(&model, "deleteSelected");
         },
         [](const QStringList &before) { return before.mid(1) + QStringList{u"new.example"_s}; }},
        {"every entry deleted",
         [](QObject &model) {
             QMetaObject::invokeMethod(&model, "selectAll");
             QMetaObject::invokeMethod(&model, "deleteSelected");
         },
         [](const QStringList &) { return QStringList{}; }},
        {"left as it was", [](QObject &) {}, [](const QStringList &before) { return before; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new container for each case, since the one before has changed the stored list.
        Gallery g;
        const QStringList before = g.f.c().config.networkSettingProvider.value().bypassDomain;
        // Needs at least two entries, so that deleting the first still leaves an old one to be
        // kept beside the new.
        ASSERT_GT(before.size(), 1);
        QQuickView view;
        view.engine()->addImportPath(u"qrc:/qt/qml"_s);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(760, 760);
        // Only the network model is needed by this scene. As in Gallery::show, it is set before
        // the source is loaded.
        view.setInitialProperties({{u"network"_s, QVariant::fromValue(&g.network)}});
        view.setSource(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_BYPASS_ROW_SCENE)));
        for (const auto &e : view.errors()) ADD_FAILURE() << e.toString().toStdString();
        view.show();
        QQuickItem *nav = item(view, u"navigator"_s);
        ASSERT_NE(nav, nullptr);

        click(view, item(view, u"bypassDomainRow"_s));
        QQuickItem *page = nullptr;
        // The assignment inside the condition is meant: it keeps the page that ended the wait.
        ASSERT_TRUE(waitFor([&] { return (page = find(view, u"bypassDomainPage"_s)) != nullptr; }));
        // While the navigator is busy the page may still be moving, and a click on its back arrow
        // could miss.
        ASSERT_TRUE(waitFor([&] { return !nav->property("busy").toBool(); }));
        auto *model = page->property("model").value<QObject *>();
        ASSERT_NE(model, nullptr);
        // The page must start from the stored list; otherwise the results below would say nothing
        // about the edit.
        EXPECT_EQ(model->property("items").toStringList(), before);
        c.edit(*model);

        // The page's own back arrow, as a user leaves it.
        QList<QQuickItem *> backs;
        // Searches from the page down, not from the window, so a back button of another page
        // cannot be taken for this one.
        collect(page, u"backButton"_s, backs);
        ASSERT_EQ(backs.size(), 1);
        click(view, backs.first());
        // A depth of 1 means that only the first page is left. The store is checked after that,
        // because the list is handed back on leaving.
        ASSERT_TRUE(waitFor([&] { return nav->property("depth").toInt() == 1; }));
        // Joined into one string, so a failure prints the two lists in readable form.
        EXPECT_EQ(g.f.c().config.networkSettingProvider.value().bypassDomain.join(u' ').toStdString(),
                  c.expected(before).join(u' ').toStdString());
    }
}

TEST(CardsGallery, TheSegmentedCardTakesTheModeColour) {
    Gallery g;
    auto view = g.show();
    QQuickItem *tabs = item(*view, u"modeTabs"_s);
    QQuickItem *strip = item(*view, u"modeStrip"_s);
    ColorSchemeObject &scheme = *Theme::instance().scheme();
    // One mode with the colours and the segment it must give; -1 means that no segment is
    // selected.
    struct Case {
        Mode mode;
        QColor card, label;
        int selected;
    };
    for (const Case &c :
         {Case{Mode::rule, scheme.secondaryContainer(), scheme.onSecondaryContainer(), 0},
          Case{Mode::global, Theme::instance().common()->darken3PrimaryContainer(), scheme.onPrimaryContainer(), 1},
          // A stored "direct" marks no segment.
          Case{Mode::direct, scheme.tertiaryContainer(), scheme.onTertiaryContainer(), -1}}) {
        // Writes the mode straight to the container, because the Gallery's mode port only records
        // requests.
        g.f.c().config.patchClashConfigProvider.update([&](ClashConfig cfg) {
            cfg.mode = c.mode;
            return cfg;
        });
        // Waits for the thumb to reach its colour; the label, the index and the strip are compared
        // once it has.
        EXPECT_TRUE(waitFor([&] { return tabs->property("thumbColor").value<QColor>() == c.card; }));
        EXPECT_EQ(tabs->property("selectedTextColor").value<QColor>(), c.label);
        EXPECT_EQ(tabs->property("selectedIndex").toInt(), c.selected);
        EXPECT_EQ(strip->property("color").value<QColor>(), c.card);
    }
}

// Each mode is heard once, as a screen reader hears it: a radio button with
// the mode's name, checked while it is the current one, whose press asks for
// it; the radio drawn inside a row is neither heard nor a Tab stop of its own,
// and the row shows its ring when the keyboard is on it.
TEST(CardsGallery, EachModeIsHeardOnceAsARadioThatItsPressAsksFor) {
    // Turns accessibility on as if a screen reader were attached, before the view and its items
    // are made.
    QAccessible::setActive(true);
    Gallery g;
    auto view = g.show();
    QQuickItem *card = item(*view, u"outboundModeCard"_s);
    ASSERT_NE(card, nullptr);
    // heard and nodes are filled together, so an index into one fits the other. The card itself is
    // not listed, only what lies below it.
    std::vector<std::tuple<QAccessible::Role, QString, bool>> heard;
    std::vector<QAccessibleInterface *> nodes;
    // A std::function, so that the lambda can call itself by name for the children of each child.
    const std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *child = node->child(i);
            if (!child) continue;
            heard.emplace_back(child->role(), child->text(QAccessible::Name), bool(child->state().checked));
            nodes.push_back(child);
            walk(child);
        }
    };
    walk(QAccessible::queryAccessibleInterface(card));
    const std::vector<std::tuple<QAccessible::Role, QString, bool>> expected{
        {QAccessible::RadioButton, u"Rule"_s, true}, {QAccessible::RadioButton, u"Global"_s, false}};
    // Compares the whole list with its order, so a radio heard inside a row would show up as an
    // extra entry.
    EXPECT_EQ(heard, expected);
    for (const char *radio : {"modeRadio_rule", "modeRadio_global"})
        EXPECT_FALSE(item(*view, QString::fromLatin1(radio))->activeFocusOnTab()) << radio;
    // Guards nodes[1], which is "Global" by the order checked above.
    ASSERT_EQ(nodes.size(), 2u);
    QAccessibleActionInterface *actions = nodes[1]->actionInterface();
    ASSERT_NE(actions, nullptr);
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(g.modeChanges, QList<Mode>{Mode::global});
    // The row holds the keyboard, and shows it.
    QQuickItem *row = item(*view, u"modeRow_global"_s);
    ASSERT_NE(row, nullptr);
    // The Tab reason makes this count as keyboard focus; controls can tell it from focus given by
    // a mouse click.
    row->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_TRUE(pelko::testing::quick::focusRingSeen(row));
}

TEST(CardsGallery, KeysActLikeTaps) {
    Gallery g;
    auto view = g.show();
    struct Case {
        const char *item;
        int key;
    };
    for (const Case &c : {Case{"modeRow_global", Qt::Key_Space}, Case{"memoryInfoCard", Qt::Key_Return},
                          Case{"optionSwitch", Qt::Key_Space}, Case{"detectionInfoButton", Qt::Key_Space}}) {
        SCOPED_TRACE(c.item);
        // Several switches share the name "optionSwitch"; the lookup takes the first in the tree,
        // which the checks below show to be TUN's.
        QQuickItem *target = item(*view, QString::fromLatin1(c.item));
        ASSERT_NE(target, nullptr);
        target->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_TRUE(target->hasActiveFocus());
        QTest::keyClick(view.get(), Qt::Key(c.key));
    }
    // Each key must act exactly once, so the mode list, the collections and the tips are compared
    // with one entry and not just with "something happened".
    EXPECT_EQ(g.modeChanges, QList<Mode>{Mode::global});
    EXPECT_EQ(g.gcs, 1);
    EXPECT_TRUE(g.f.c().config.patchClashConfigProvider.value().tun.enable);  // the first switch: TUN
    EXPECT_EQ(g.tips.size(), 1);
}

TEST(CardsGallery, MemoryPressAndDetectionTip) {
    Gallery g;
    auto view = g.show();
    click(*view, item(*view, u"memoryInfoCard"_s));
    EXPECT_EQ(g.gcs, 1);
    click(*view, item(*view, u"detectionInfoButton"_s));
    // The whole list is compared, so the memory card's press before it must not have shown a
    // message of its own.
    EXPECT_EQ(g.tips, QStringList{u"Relying on third-party api is for reference only"_s});
}

TEST(CardsGallery, NarrowCardsDropTheLegendAndCutOptions) {
    Gallery g;
    auto view = g.show(110);
    // The legend is hidden and not removed, so it can still be found at this width, while the
    // upload value stays visible.
    EXPECT_FALSE(item(*view, u"trafficLegend"_s)->isVisible());
    EXPECT_TRUE(item(*view, u"trafficUpValue"_s)->isVisible());
    bool cut = false;
    // One cut text among the cards is enough, since the labels differ in length.
    for (auto *t : items(*view, u"optionsText"_s)) cut = cut || t->property("isCut").toBool();
    EXPECT_TRUE(cut);
}

// Every card with its values, loading and failed, the TUN sheet open, the
// mode card in "global", and cards too narrow for their legend.
TEST(CardsGallery, Pictures) {
    PELKO_PICTURES_ONLY();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Theme::instance().setDark(dark);
        {
            // Each picture gets its own Gallery and view in a scope of its own, so no state is
            // carried over and the window is gone before the next one opens.
            Gallery g;
            auto view = g.show();
            // Without this wait the picture could be taken before the memory value has arrived.
            EXPECT_TRUE(waitFor([&] { return textOf(*view, u"memoryValue"_s) == u"186"_s; }));
            dashboard_pictures::check(*view, u"cards"_s);
        }
        {
            Gallery g;
            auto view = g.show();
            // The address is left loading while the detection has failed, so one picture holds
            // both states.
            g.f.c().app.localIpProvider.set(std::nullopt);
            g.f.c().view.networkDetectionProvider.set({false, std::nullopt});
            EXPECT_TRUE(waitFor([&] { return textOf(*view, u"detectionTimeout"_s) == u"timeout"_s; }));
            dashboard_pictures::check(*view, u"cards_loading_timeout"_s);
        }
        {
            Gallery g;
            auto view = g.show();
            QObject *sheets = view->rootObject()->property("sheets").value<QObject *>();
            ASSERT_NE(sheets, nullptr);
            QTest::mouseClick(view.get(), Qt::LeftButton, {},
                              item(*view, u"tunButtonCard"_s)->mapToScene(QPointF(40, 20)).toPoint());
            EXPECT_TRUE(waitFor([&] { return sheets->property("openCount").toInt() == 1; }));
            dashboard_pictures::check(*view, u"cards_tun_sheet"_s);
        }
        {
            Gallery g;
            auto view = g.show();
            g.f.c().config.patchClashConfigProvider.update([](ClashConfig cfg) {
                cfg.mode = Mode::global;
                return cfg;
            });
            EXPECT_TRUE(waitFor([&] { return item(*view, u"modeTabs"_s)->property("selectedIndex").toInt() == 1; }));
            dashboard_pictures::check(*view, u"cards_mode_global"_s);
        }
        {
            Gallery g;
            auto view = g.show(110);
            dashboard_pictures::check(*view, u"cards_narrow"_s);
        }
    }
    Theme::instance().setDark(false);
    dashboard_pictures::Language persian(u"fa"_s);
    {
        // A loading line's star at the line's start, right to left.
        Gallery g;
        auto view = g.show();
        g.f.c().app.localIpProvider.set(std::nullopt);
        g.f.c().view.networkDetectionProvider.set({false, std::nullopt});
        // Waits for the item and not for the word "timeout", so the wait does not depend on the
        // language.
        EXPECT_TRUE(waitFor([&] { return find(*view, u"detectionTimeout"_s) != nullptr; }));
        dashboard_pictures::check(*view, u"cards_loading_timeout_fa"_s);
    }
    // The system proxy sheet right to left.
    Gallery g;
    auto view = g.show();
    QObject *sheets = view->rootObject()->property("sheets").value<QObject *>();
    ASSERT_NE(sheets, nullptr);
    QQuickItem *card = item(*view, u"systemProxyButtonCard"_s);
    // The mirror of the point used left to right, counted from the right edge: on a card 230 wide,
    // x is 190 instead of 40.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, card->mapToScene(QPointF(card->width() - 40, 20)).toPoint());
    EXPECT_TRUE(waitFor([&] { return sheets->property("openCount").toInt() == 1; }));
    dashboard_pictures::check(*view, u"cards_proxy_sheet_fa"_s);
}
