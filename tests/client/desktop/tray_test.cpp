// The tray: icon, tool tip and menu per tray state, what the items do, that
// updates never mix two states, the manager's reactions, and the Linux
// service's menu without a notification area.

#include "common/desktop/system_operations.h"
#include "common/desktop/tray.h"
#include "desktop_fakes.h"
#include "manager/shell/tray_manager.h"
#include "platform/desktop/linux/system_tray_service.h"
#include "support/event_loop.h"
#include "support/task_await.h"
#include "app/container_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Drives Tray with hand-made states against a fake service that records the icon, the tool tip,
// the menu and the order of calls. An update is a task, so the tests run it to its end with
// fakes::finish before they look at the service. Whole menus are compared as one line of text,
// while clicks go through the id of an item. The TrayManager test adds a container whose settings
// trigger the updates, and the last test uses the real Linux service in place of the fake.
Proxy member(const QString &name, const QString &type = u"Vless"_s) { return Proxy{name, type, std::nullopt}; }

// Since the group carries no selection, a test names the selected node in TrayState::selectedMap,
// keyed by the group's name.
Group group(const QString &name, GroupType type, QList<Proxy> all) {
    Group g;
    g.name = name;
    g.type = type;
    g.all = std::move(all);
    g.now = QString();  // the tray state's copies carry no selection of their own
    return g;
}

// The menu in one line: "type:label" per item, "+" when checked, submenus in brackets.
QString shape(const QList<TrayMenuItem> &items) {
    QStringList out;
    for (const TrayMenuItem &i : items) {
        // The disabled flag does not appear in the text, so the state test checks it in a loop of
        // its own.
        switch (i.type) {
        case TrayMenuItem::Type::separator:
            out.push_back(u"-"_s);
            break;
        case TrayMenuItem::Type::normal:
            out.push_back(i.label);
            break;
        case TrayMenuItem::Type::checkbox:
            out.push_back((i.checked ? u"[x] "_s : u"[ ] "_s) + i.label);
            break;
        case TrayMenuItem::Type::submenu:
            // The call to itself renders the nested items in the same form, for example "Select
            // node {[x] Auto select | [ ] HK 01}".
            out.push_back(i.label + u" {"_s + shape(i.submenu) + u'}');
            break;
        }
    }
    return out.join(u" | "_s);
}

// Of these seven members only three reach the node submenu: Auto, shown as "Auto select", HK 01
// and JP 02. The direct entry, the remaining-traffic line, the nested Selector and the name
// starting with "__wr:" are left out. Auto stays although it is a group type too, so the filter
// cannot simply drop all groups.
const Group kProxy =
    group(u"Proxy"_s, GroupType::Selector,
          {member(u"Auto"_s, u"URLTest"_s), member(u"HK 01"_s), member(u"JP 02"_s), member(u"DIRECT"_s, u"Direct"_s),
           member(u"剩余流量：10G"_s), member(u"Sub"_s, u"Selector"_s), member(u"__wr:HK"_s)});
// Ends with a separator and the joint after it, so that a tail can be appended directly. It fits
// rule mode only; the direct mode row spells out its own text.
const QString kModes = u"[x] Rule | [ ] Global | - | "_s;

TEST(Tray, IconToolTipAndMenuPerState) {
    struct Row {
        const char *name;
        TrayState state;
        QString icon;
        QString toolTip;
        QString menu;
    };
    // The mode defaults to rule to match kModes; only the direct mode row passes another.
    const auto state = [](bool isStart, bool tun, QList<Group> groups, QMap<QString, QString> selected,
                          Mode mode = Mode::rule) {
        TrayState s;
        s.isStart = isStart;
        s.tunEnable = tun;
        s.groups = std::move(groups);
        s.selectedMap = std::move(selected);
        s.mode = mode;
        return s;
    };
    const QString tail = u"[x] Standard Mode | [ ] Enhanced Mode (TUN) | - | [ ] Auto launch | - | Exit"_s;
    // Differs from tail only in which of the two takeover items is checked. That follows tunEnable
    // alone, so a stopped tray with TUN requested uses this one as well.
    const QString tunTail = u"[ ] Standard Mode | [x] Enhanced Mode (TUN) | - | [ ] Auto launch | - | Exit"_s;
    // The icon is status_1 whenever stopped, status_2 when running and status_3 when running with
    // TUN. The tool tip names a node only when running with a selection for the primary group, and
    // takes it from the selection map: "Gone" and the filtered "DIRECT" are named although the
    // submenu does not offer them. GLOBAL is passed over as primary group even as the only
    // Selector, so "Fastest" supplies both node and submenu.
    const Row rows[] = {
        {"stopped, no groups", state(false, false, {}, {}), u"assets/images/icon/status_1.ico"_s,
         u"Pelko VPN \u2014 Disconnected"_s, u"Show | Connect | - | "_s + kModes + tail},
        {"stopped with TUN requested still shows the stopped icon", state(false, true, {kProxy}, {}),
         u"assets/images/icon/status_1.ico"_s, u"Pelko VPN \u2014 Disconnected"_s,
         u"Show | Connect | - | Select node {[ ] Auto select | [ ] HK 01 | [ ] JP 02} | "_s + kModes + tunTail},
        {"running through the system proxy", state(true, false, {kProxy}, {{u"Proxy"_s, u"JP 02"_s}}),
         u"assets/images/icon/status_2.ico"_s, u"Pelko VPN \u2014 Connected \u00B7 JP 02"_s,
         u"Show | Disconnect | - | Select node {[ ] Auto select | [ ] HK 01 | [x] JP 02} | "_s + kModes + tail},
        {"running with TUN on the automatic member", state(true, true, {kProxy}, {{u"Proxy"_s, u"Auto"_s}}),
         u"assets/images/icon/status_3.ico"_s, u"Pelko VPN \u2014 Connected \u00B7 Auto select"_s,
         u"Show | Disconnect | - | Select node {[x] Auto select | [ ] HK 01 | [ ] JP 02} | "_s + kModes + tunTail},
        {"running without groups", state(true, false, {}, {}), u"assets/images/icon/status_2.ico"_s,
         u"Pelko VPN \u2014 Connected"_s, u"Show | Disconnect | - | "_s + kModes + tail},
        {"no selection for the group", state(true, false, {kProxy}, {}), u"assets/images/icon/status_2.ico"_s,
         u"Pelko VPN \u2014 Connected"_s,
         u"Show | Disconnect | - | Select node {[ ] Auto select | [ ] HK 01 | [ ] JP 02} | "_s + kModes + tail},
        {"every member filtered out: no submenu, the tool tip still names the node",
         state(true, false,
               {group(u"Proxy"_s, GroupType::Selector,
                      {member(u"DIRECT"_s, u"Direct"_s), member(u"REJECT"_s, u"Reject"_s), member(u"套餐到期"_s)})},
               {{u"Proxy"_s, u"DIRECT"_s}}),
         u"assets/images/icon/status_2.ico"_s, u"Pelko VPN \u2014 Connected \u00B7 DIRECT"_s,
         u"Show | Disconnect | - | "_s + kModes + tail},
        {"selected node gone from the group", state(true, false, {kProxy}, {{u"Proxy"_s, u"Gone"_s}}),
         u"assets/images/icon/status_2.ico"_s, u"Pelko VPN \u2014 Connected \u00B7 Gone"_s,
         u"Show | Disconnect | - | Select node {[ ] Auto select | [ ] HK 01 | [ ] JP 02} | "_s + kModes + tail},
        {"the only Selector is GLOBAL: the first group is the primary one",
         state(true, false,
               {group(u"Fastest"_s, GroupType::URLTest, {member(u"SG 03"_s)}),
                group(u"GLOBAL"_s, GroupType::Selector, {member(u"HK 01"_s)})},
               {{u"Fastest"_s, u"SG 03"_s}}),
         u"assets/images/icon/status_2.ico"_s, u"Pelko VPN \u2014 Connected \u00B7 SG 03"_s,
         u"Show | Disconnect | - | Select node {[x] SG 03} | "_s + kModes + tail},
        {"direct mode: neither mode checked", state(true, false, {}, {}, Mode::direct),
         u"assets/images/icon/status_2.ico"_s, u"Pelko VPN \u2014 Connected"_s,
         u"Show | Disconnect | - | [ ] Rule | [ ] Global | - | "_s + tail},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        fakes::TrayService service;
        // Each row gets a new service and tray, so nothing carries over from the row before. The
        // empty actions show that building a menu does not depend on them.
        Tray tray(service, {});
        auto updating = tray.update(row.state);
        ASSERT_TRUE(fakes::finish(updating));
        EXPECT_EQ(service.icon, row.icon);
        EXPECT_EQ(service.toolTip, row.toolTip);
        EXPECT_EQ(shape(service.menu), row.menu);
        // Separators are the only disabled items.
        for (const TrayMenuItem &i : service.menu)
            EXPECT_EQ(i.disabled, i.type == TrayMenuItem::Type::separator) << i.label.toStdString();
    }
}

TEST(Tray, ItemsStartTheirOperations) {
    fakes::TrayService service;
    QStringList done;
    TrayActions actions;
    actions.show = [&] { done.push_back(u"show"_s); };
    actions.updateStart = [&] { done.push_back(u"updateStart"_s); };
    actions.changeMode = [&](Mode m) { done.push_back(u"mode "_s + pelko::enumName(m)); };
    actions.setTakeoverMode = [&](bool tun) { done.push_back(tun ? u"tun"_s : u"proxy"_s); };
    actions.updateAutoLaunch = [&] { done.push_back(u"autoLaunch"_s); };
    actions.exit = [&] { done.push_back(u"exit"_s); };
    // Receives the group's name and the member's own name, not the label shown: a click on "Auto
    // select" records "Proxy/Auto".
    actions.changeProxy = [&](const QString &g, const QString &n) { done.push_back(g + u'/' + n); };
    Tray tray(service, actions);
    TrayState state;
    // The item reads "Disconnect" only in a running state, and the label list below relies on
    // that.
    state.isStart = true;
    state.groups = {kProxy};
    auto updating = tray.update(state);
    ASSERT_TRUE(fakes::finish(updating));

    // Searches the top level and one level of submenus, because clickMenuItem reaches both through
    // a single id. The first match wins, and -1 stands for a label that is not in the menu.
    const auto idOf = [&](const QString &label) {
        for (const TrayMenuItem &i : service.menu) {
            if (i.label == label) return i.id;
            for (const TrayMenuItem &s : i.submenu)
                if (s.label == label) return s.id;
        }
        return -1;
    };
    for (const QString &label : {u"Show"_s, u"Disconnect"_s, u"HK 01"_s, u"Auto select"_s, u"Global"_s,
                                 u"Enhanced Mode (TUN)"_s, u"Standard Mode"_s, u"Auto launch"_s, u"Exit"_s})
        EXPECT_TRUE(service.clickMenuItem(idOf(label))) << label.toStdString();
    // One entry per click, in click order: an action that ran twice or not at all would shift the
    // list.
    EXPECT_EQ(done, (QStringList{u"show"_s, u"updateStart"_s, u"Proxy/HK 01"_s, u"Proxy/Auto"_s, u"mode global"_s,
                                 u"tun"_s, u"proxy"_s, u"autoLaunch"_s, u"exit"_s}));
}

// Icon, tool tip and menu are set in three steps the service answers on a
// later turn: states that come meanwhile must not mix with the one being set.
TEST(Tray, UpdatesRunOneAtATimeAndTheNewestStateWins) {
    fakes::TrayService service;
    Tray tray(service, {});
    TrayState stopped;
    TrayState running = stopped;
    running.isStart = true;
    TrayState tun = running;
    tun.tunEnable = true;

    // None of the three tasks is awaited before the next is requested. The first is under way when
    // the others arrive, and the third takes the place of the second.
    auto first = tray.update(stopped);
    auto second = tray.update(running);  // overtaken before it starts
    auto third = tray.update(tun);
    ASSERT_TRUE(fakes::finish(third));
    EXPECT_TRUE(first.isReady());
    // The overtaken update's task completes too, although its state was never drawn, so a caller
    // waiting for it is not left hanging.
    EXPECT_TRUE(second.isReady());
    // Two applied states, stopped and TUN; the plain running one was skipped.
    EXPECT_EQ(tray.appliedCount(), 2);
    // Each applied state gives an unbroken run of icon, tool tip and menu. A mix would put the
    // status_3 icon before the first "menu", and the skipped state would leave a status_2 entry.
    // The connected tool tip names no node because the state has no groups.
    EXPECT_EQ(
        service.calls,
        (QStringList{u"icon assets/images/icon/status_1.ico"_s, u"tooltip Pelko VPN \u2014 Disconnected"_s, u"menu"_s,
                     u"icon assets/images/icon/status_3.ico"_s, u"tooltip Pelko VPN \u2014 Connected"_s, u"menu"_s}));
    EXPECT_EQ(shape(service.menu).contains(u"[x] Enhanced Mode (TUN)"_s), true);
}

// Wires a TrayManager to fakes and a real container. Member order matters: the later members hold
// on to the earlier ones, and the manager, declared last, is destroyed first. It sits in a
// unique_ptr so that a test can end it while the service is still there to be looked at.
struct TrayManagerFixture {
    ContainerFixture f;
    fakes::TrayService service;
    fakes::WindowService window;
    fakes::ShellController controller;
    SystemOperations system{{.container = f.c(), .windowService = window}};
    Tray tray{service, {}};
    std::unique_ptr<TrayManager> manager;

    TrayManagerFixture() {
        // The tray is handed over before the manager is created, so it is in place from the first
        // change the manager reacts to.
        system.setTray(&tray);
        manager = std::make_unique<TrayManager>(TrayManager::Deps{f.c(), service, system, controller});
    }
    // Runs the queued listeners: a rebuild would have asked for the icon by then.
    void settle() { drainEvents(); }
};

TEST(TrayManager, RebuildsOnAChangeOnlyAndAnswersTheIcon) {
    TrayManagerFixture t;
    t.settle();
    EXPECT_TRUE(t.service.calls.isEmpty());  // the attach draws the first tray

    t.f.c().config.appSettingProvider.update([](AppSettingProps p) {
        p.autoLaunch = true;
        return p;
    });
    // The change arrives through queued listeners and the update takes several turns, so the test
    // spins until the update counts as applied.
    ASSERT_TRUE(spinUntil([&] { return t.tray.appliedCount() == 1; }));
    EXPECT_TRUE(shape(t.service.menu).contains(u"[x] Auto launch"_s));
    // A setting the tray state does not hold: no rebuild.
    t.f.c().config.appSettingProvider.update([](AppSettingProps p) {
        // Flipping the value makes this a real change whatever the default is; storing an equal
        // value would prove nothing.
        p.openLogs = !p.openLogs;
        return p;
    });
    t.settle();
    // Three calls are the icon, tool tip and menu of the one rebuild for auto launch. The openLogs
    // change added none.
    EXPECT_EQ(t.service.calls.size(), 3);

    // The manager has registered itself as the only listener; the test calls it directly, as the
    // service would on a mouse press.
    ASSERT_EQ(t.service.listeners.size(), 1);
    t.service.listeners.first()->onTrayIconMouseDown();
    // A left press shows the window and puts it back on the taskbar; a right press opens the menu
    // instead.
    EXPECT_TRUE(t.window.visible);
    EXPECT_FALSE(t.window.skipTaskbar);
    t.service.listeners.first()->onTrayIconRightMouseDown();
    EXPECT_EQ(t.service.popUps, 1);
    ASSERT_TRUE(t.service.clickMenuItem(t.service.menu.first().id));
    // The first item is "Show". After both presses and this click the controller has been asked
    // for renderActive exactly once.
    EXPECT_EQ(t.controller.count(u"renderActive"_s), 1);

    t.manager.reset();
    // The service keeps plain pointers and outlives the manager, so the manager has to take itself
    // off the list when it is destroyed.
    EXPECT_TRUE(t.service.listeners.isEmpty());
}

TEST(SystemTrayService, TheMenuIsReadableAndClickableWithoutANotificationArea) {
    SystemTrayService service;
    // Overrides only the click callback, to compare what listeners hear with what the items' own
    // onClick ran.
    struct Listener : TrayListener {
        QStringList clicked;
        void onTrayMenuItemClick(const TrayMenuItem &item) override { clicked.push_back(item.label); }
    } listener;
    service.addListener(&listener);
    int runs = 0;
    TrayMenuItem show;
    show.label = u"Show"_s;
    show.onClick = [&] { ++runs; };
    TrayMenuItem separator;
    separator.type = TrayMenuItem::Type::separator;
    separator.disabled = true;
    TrayMenuItem node;
    node.type = TrayMenuItem::Type::checkbox;
    node.label = u"HK 01"_s;
    node.onClick = [&] { ++runs; };
    TrayMenuItem nodes;
    nodes.type = TrayMenuItem::Type::submenu;
    nodes.label = u"Select node"_s;
    nodes.submenu = {node};
    auto setting = service.setContextMenu({show, separator, nodes});
    ASSERT_TRUE(fakes::finish(setting));

    // The ids for the clicks come from the service's copy of the menu, since the test sets none on
    // the items it builds.
    const QList<TrayMenuItem> menu = service.contextMenu();
    ASSERT_EQ(menu.size(), 3);
    EXPECT_EQ(menu[2].submenu.first().label, u"HK 01"_s);
    // An item inside a submenu is clicked by its id alone, without opening the submenu first.
    EXPECT_TRUE(service.clickMenuItem(menu[2].submenu.first().id));
    EXPECT_TRUE(service.clickMenuItem(menu[0].id));
    EXPECT_FALSE(service.clickMenuItem(menu[1].id));  // a separator
    EXPECT_FALSE(service.clickMenuItem(menu[2].id));  // a submenu opens, it does nothing
    // Only the two accepted clicks ran an action. The separator and the submenu returned false and
    // did not reach the listener either, whose list follows the click order: the node first, then
    // "Show".
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(listener.clicked, (QStringList{u"HK 01"_s, u"Show"_s}));
    auto icon = service.setIcon(Tray::getTryIcon(true, true));
    // Setting an icon has to finish as well when there is no area to show it in; otherwise an
    // update, which sets the icon first, would never get to the menu.
    ASSERT_TRUE(fakes::finish(icon));
    service.destroy();
}

}  // namespace
