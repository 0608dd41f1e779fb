// What the client reads from the network: local address, connection kinds and
// the keys and types made from them, other VPNs' adapters, the connectivity
// service over an injected interface list, the public-address check, and the
// system operations that change the takeover settings.

#include "common/completer.h"
#include "common/desktop/network.h"
#include "common/desktop/system_operations.h"
#include "desktop_fakes.h"
#include "manager/shell/app_state_manager.h"
#include "manager/shell/connectivity_manager.h"
#include "manager/shell/network_detection.h"
#include "platform/desktop/linux/network_connectivity.h"
#include "app/container_fixture.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using K = ConnectivityKind;

NetInterface iface(const QString &name, QStringList addresses = {u"192.0.2.7"_s}) {
    NetInterface i{name, {}};
    for (const QString &a : addresses) i.addresses.push_back(QHostAddress(a));
    return i;
}

TEST(Network, InterfaceTestsAndTheLocalAddress) {
    EXPECT_TRUE(NetworkInterfaceExt::isWifi(iface(u"Wi-Fi 2"_s)));
    EXPECT_TRUE(NetworkInterfaceExt::isWifi(iface(u"WLAN"_s)));
    EXPECT_TRUE(NetworkInterfaceExt::isWifi(iface(u"eth0"_s)));
    EXPECT_FALSE(NetworkInterfaceExt::isWifi(iface(u"eth1"_s)));
    EXPECT_FALSE(NetworkInterfaceExt::includesIPv4(iface(u"x"_s, {u"2001:db8::1"_s})));

    struct Row {
        const char *name;
        QList<NetInterface> interfaces;
        QString address;
    };
    const Row rows[] = {
        {"nothing", {}, QString()},
        {"no addresses", {iface(u"eth1"_s, {})}, QString()},
        {"Wi-Fi first", {iface(u"eth1"_s, {u"10.0.0.2"_s}), iface(u"wlan0"_s, {u"10.0.0.3"_s})}, u"10.0.0.3"_s},
        {"IPv4 interfaces before IPv6-only ones",
         {iface(u"tun0"_s, {u"2001:db8::1"_s}), iface(u"eth1"_s, {u"10.0.0.2"_s})},
         u"10.0.0.2"_s},
        {"IPv4 address first", {iface(u"eth1"_s, {u"2001:db8::5"_s, u"10.0.0.9"_s})}, u"10.0.0.9"_s},
    };
    for (const Row &r : rows) EXPECT_EQ(Network::localIpAddress(r.interfaces), r.address) << r.name;
}

TEST(Network, OtherVpnAdapters) {
    struct Row {
        QStringList names;
        std::optional<QString> rival;
    };
    const Row rows[] = {
        {{u"eth0"_s, u"wlan0"_s}, std::nullopt},
        {{u"eth0"_s, u"WireGuard Tunnel"_s}, u"WireGuard Tunnel"_s},
        {{u"tailscale0"_s, u"wg-quick"_s}, u"tailscale0"_s},                  // list order decides
        {{u"Pelko VPN"_s, u"pelkotun"_s}, std::nullopt},                      // our own adapter, by brand and by name
        {{u"PELKO VPN Tunnel"_s, u"Pelko VPN (WireGuard)"_s}, std::nullopt},  // the brand in any case
        {{u"metadata0"_s}, u"metadata0"_s},                                   // a fragment inside a longer word
        {{u"Meta"_s}, u"Meta"_s},
    };
    for (const Row &r : rows) {
        QList<NetInterface> list;
        for (const QString &n : r.names) list.push_back(iface(n));
        EXPECT_EQ(Network::rivalVpnAdapter(list, u"PelkoTun"_s), r.rival) << r.names.join(u',').toStdString();
    }
}

TEST(Network, KindsTypesAndKeys) {
    struct Row {
        QStringList interfaces;
        QList<K> kinds;
        QString type;
        QString key;
    };
    const Row rows[] = {
        {{}, {K::none}, u"none"_s, u"none"_s},
        {{u"wlp2s0"_s}, {K::wifi}, u"wifi"_s, u"wifi"_s},
        {{u"wlp2s0"_s, u"enp3s0"_s}, {K::wifi, K::ethernet}, u"ethernet"_s, u"ethernet,wifi"_s},
        {{u"tun0"_s}, {K::vpn}, u"unknown"_s, QString()},
        {{u"enp3s0"_s, u"wg0"_s, u"docker0"_s}, {K::ethernet, K::vpn}, u"ethernet"_s, u"ethernet"_s},
        {{u"wwan0"_s}, {K::mobile}, u"mobile"_s, u"mobile"_s},
        {{u"bnep0"_s}, {K::bluetooth}, u"other"_s, u"bluetooth"_s},
        {{u"ib0"_s}, {K::other}, u"other"_s, u"other"_s},
        {{u"pelkotun"_s, u"wlan0"_s}, {K::vpn, K::wifi}, u"wifi"_s, u"wifi"_s},  // our adapter by its name
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.interfaces.join(u',').toStdString());
        QList<NetInterface> list;
        for (const QString &n : r.interfaces) list.push_back(iface(n));
        const QList<K> kinds = Network::kindsFromInterfaces(list, u"PelkoTun"_s);
        EXPECT_EQ(kinds, r.kinds);
        EXPECT_EQ(Network::gatewayNetworkType(kinds), r.type);
        EXPECT_EQ(Network::networkKey(kinds), r.key);
    }
    // An interface without an address carries nothing.
    EXPECT_EQ(Network::kindsFromInterfaces({iface(u"eth0"_s, {})}), QList<K>{K::none});
}

#if defined(Q_OS_LINUX)
// The default device text ("Pelko VPN") is no Linux interface name: the
// adapter the engine makes for it is known by the name the engine was given.
TEST(Network, TheDefaultDevicesLinuxAdapterIsOurOwn) {
    const QList<NetInterface> list{iface(u"pelkotun"_s), iface(u"wlan0"_s)};
    EXPECT_EQ(Network::kindsFromInterfaces(list, u"Pelko VPN"_s), (QList<K>{K::vpn, K::wifi}));
    EXPECT_EQ(Network::kindsFromInterfaces({iface(u"pelkotun"_s)}, u"tun7"_s), QList<K>{K::other});
}
#endif

TEST(Connectivity, EveryChangeOfTheInterfacesReachesTheHandlerWithItsKey) {
    QList<NetInterface> now{iface(u"wlan0"_s)};
    NetworkConnectivity connectivity({}, [&now] { return now; });
    QList<QList<K>> seen;
    auto manager = std::make_unique<ConnectivityManager>(connectivity, [&](QList<K> kinds) { seen.push_back(kinds); });
    ASSERT_TRUE(spinUntil([&] { return seen.size() == 1; }));  // where it starts
    const auto pollAndWait = [&](int count) {
        auto polling = connectivity.poll();
        ASSERT_TRUE(fakes::finish(polling));
        ASSERT_EQ(seen.size(), count);
    };
    pollAndWait(1);  // unchanged: nothing
    now = {iface(u"wlan0"_s), iface(u"tun0"_s)};
    pollAndWait(2);  // the client's tunnel came up
    now = {iface(u"enp3s0"_s), iface(u"tun0"_s)};
    pollAndWait(3);
    now = {};
    pollAndWait(4);
    QStringList keys;
    for (const auto &kinds : seen) keys.push_back(Network::networkKey(kinds));
    EXPECT_EQ(keys, (QStringList{u"wifi"_s, u"wifi"_s, u"ethernet"_s, u"none"_s}));
    manager.reset();
    now = {iface(u"wlan0"_s)};
    pollAndWait(4);  // nobody listens any more
}

// Notices that the test gives by hand, as the kernel's would come.
struct HandChanges final : InterfaceChanges {
    bool watch(std::function<void()> fn) override {
        changed = std::move(fn);
        ++watches;
        return true;
    }
    std::function<void()> changed;
    int watches = 0;
};

// The notices are taken when someone first listens, not when the start makes
// the object (before its first frame), and only once.
TEST(Connectivity, NothingIsWatchedUntilSomeoneListens) {
    pelko::testing::FakeClock clock;
    auto changes = std::make_unique<HandChanges>();
    HandChanges *hand = changes.get();
    NetworkConnectivity connectivity(
        {}, [] { return QList<NetInterface>{iface(u"wlan0"_s)}; }, std::move(changes));
    drainEvents();
    EXPECT_EQ(hand->watches, 0);
    int told = 0;
    auto first = connectivity.subscribe([&](const QList<K> &) { ++told; });
    EXPECT_EQ(hand->watches, 1);
    ASSERT_TRUE(spinUntil([&] { return told == 1; }));
    first.reset();
    auto again = connectivity.subscribe([&](const QList<K> &) { ++told; });
    EXPECT_EQ(hand->watches, 1);
    EXPECT_EQ(clock.activeTimers(), 0) << "the notices still replace the poll";
    ASSERT_TRUE(spinUntil([&] { return told == 2; }));
}

// With notices of changes nothing polls: a notice is read at once, and one
// that comes while a reading runs is read again after it.
TEST(Connectivity, NoticesOfChangesReplaceThePoll) {
    pelko::testing::FakeClock clock;
    // The interfaces, and a gate that holds a reading until the test opens it.
    std::mutex lock;
    std::condition_variable opened;
    QList<NetInterface> now{iface(u"wlan0"_s)};
    bool gated = false;
    int held = 0;
    const auto set = [&](QList<NetInterface> interfaces) {
        const std::lock_guard<std::mutex> hold(lock);
        now = std::move(interfaces);
    };
    auto changes = std::make_unique<HandChanges>();
    HandChanges *hand = changes.get();
    NetworkConnectivity connectivity(
        {},
        [&] {
            std::unique_lock<std::mutex> hold(lock);
            const QList<NetInterface> read = now;
            if (gated) {
                ++held;
                opened.notify_all();
                opened.wait(hold, [&] { return !gated; });
            }
            return read;
        },
        std::move(changes));
    QList<QString> seen;
    auto manager = std::make_unique<ConnectivityManager>(
        connectivity, [&](const QList<K> &kinds) { seen.push_back(Network::networkKey(kinds)); });
    ASSERT_TRUE(spinUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(clock.activeTimers(), 0) << "no poll is armed";
    set({iface(u"enp3s0"_s)});
    clock.advance(30s);
    drainEvents();
    EXPECT_EQ(seen, QList<QString>{u"wifi"_s}) << "nothing reads without a notice";

    hand->changed();
    ASSERT_TRUE(spinUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen.last(), u"ethernet"_s);

    // The second notice comes while the first reading is held: what the
    // interfaces became after it is read too.
    {
        const std::lock_guard<std::mutex> hold(lock);
        now = {iface(u"wlan0"_s)};
        gated = true;
    }
    hand->changed();
    {
        std::unique_lock<std::mutex> hold(lock);
        ASSERT_TRUE(opened.wait_for(hold, 10s, [&] { return held == 1; }));
        now = {};
    }
    hand->changed();
    {
        const std::lock_guard<std::mutex> hold(lock);
        gated = false;
    }
    opened.notify_all();
    ASSERT_TRUE(spinUntil([&] { return seen.last() == u"none"_s; })) << seen.join(u',').toStdString();

    manager.reset();
    set({iface(u"wlan0"_s)});
    hand->changed();
    drainEvents();
    EXPECT_EQ(seen.last(), u"none"_s) << "nobody listens any more";
}

// The kernel's notices can be had here (an unprivileged route netlink socket).
TEST(Connectivity, TheKernelsNoticesCanBeWatched) {
    const auto kernel = InterfaceChanges::kernel();
    EXPECT_TRUE(kernel->watch([] {}));
    EXPECT_FALSE(kernel->watch([] {})) << "one watch per object";
}

struct DetectionFixture {
    ContainerFixture f;
    // Each check waits for the test to answer it.
    QList<std::pair<std::shared_ptr<CancelToken>, Completer<Result<IpInfo>>>> checks;
    NetworkDetection detection{{f.c(),
                                [this](std::shared_ptr<CancelToken> token) -> QCoro::Task<Result<IpInfo>> {
                                    Completer<Result<IpInfo>> answer;
                                    checks.push_back({token, answer});
                                    co_return co_await answer;
                                },
                                &f.debouncer}};

    NetworkDetectionState state() { return f.c().view.networkDetectionProvider.value(); }
    void answer(int i, Result<IpInfo> r) {
        checks[i].second.complete(std::move(r));
        drainEvents();
    }
    void run() {
        auto task = detection.checkIp();
        drainEvents();
        Q_UNUSED(task)
    }
};

TEST(NetworkDetection, ChecksEndTheirLoadingAndALateAnswerChangesNothing) {
    DetectionFixture t;
    t.run();
    EXPECT_TRUE(t.checks.isEmpty());  // not initialised yet
    t.f.c().app.initProvider.set(true);

    // A burst of triggers makes one check, 300 ms after the last.
    t.detection.startCheck();
    t.f.clock.advance(200ms);
    t.detection.startCheck();
    t.f.clock.advance(299ms);
    EXPECT_TRUE(t.checks.isEmpty());
    t.f.clock.advance(1ms);
    drainEvents();
    ASSERT_EQ(t.checks.size(), 1);
    EXPECT_EQ(t.state(), (NetworkDetectionState{true, std::nullopt}));
    t.answer(0, Result<IpInfo>::success(IpInfo{u"203.0.113.5"_s, u"NL"_s}));
    EXPECT_EQ(t.state(), (NetworkDetectionState{false, IpInfo{u"203.0.113.5"_s, u"NL"_s}}));

    // Stopped proxy and a known address: nothing to look up again.
    t.run();
    EXPECT_EQ(t.checks.size(), 1);

    // Every source failed: loading ends without an address (the card can retry).
    t.f.c().view.networkDetectionProvider.set(NetworkDetectionState{true, std::nullopt});
    t.run();
    ASSERT_EQ(t.checks.size(), 2);
    Result<IpInfo> empty = Result<IpInfo>::success(IpInfo{});
    empty.data.reset();
    t.answer(1, empty);
    EXPECT_EQ(t.state(), (NetworkDetectionState{false, std::nullopt}));

    // A check replaced by a newer one: its late answer changes nothing; the
    // newer one's failure still ends the loading.
    t.run();
    t.run();
    ASSERT_EQ(t.checks.size(), 4);
    EXPECT_TRUE(t.checks[2].first->isCancelled());
    t.answer(2, Result<IpInfo>::success(IpInfo{u"198.51.100.1"_s, u"DE"_s}));
    EXPECT_EQ(t.state(), (NetworkDetectionState{true, std::nullopt}));
    t.answer(3, Result<IpInfo>::error(u"timeout"_s));
    EXPECT_EQ(t.state(), (NetworkDetectionState{false, std::nullopt}));
}

struct SystemFixture {
    ContainerFixture f;
    fakes::WindowService window;
    QStringList notices;
    QList<NetInterface> interfaces;
    SystemOperations system{{.container = f.c(),
                             .windowService = window,
                             .renderResume = [this] { window.calls.push_back(u"renderResume"_s); },
                             .renderPause = [this] { window.calls.push_back(u"renderPause"_s); },
                             .showNotifier = [this](const QString &text) { notices.push_back(text); },
                             .interfaces = [this] { return interfaces; },
                             .platformBrightness = [] { return Brightness::dark; }}};
    bool tun() { return f.c().config.patchClashConfigProvider.value().tun.enable; }
    bool systemProxy() { return f.c().config.networkSettingProvider.value().systemProxy; }
};

TEST(SystemOperations, TakeoverModeAndTheToggles) {
    SystemFixture t;
    t.interfaces = {iface(u"eth0"_s), iface(u"wireguard-home"_s)};
    const Tun before = t.f.c().config.patchClashConfigProvider.value().tun;
    ASSERT_TRUE(t.systemProxy());
    ASSERT_FALSE(t.tun());

    t.system.setTakeoverMode(true);
    EXPECT_TRUE(t.tun());
    EXPECT_FALSE(t.systemProxy());
    ASSERT_TRUE(spinUntil([&] { return !t.notices.isEmpty(); }));
    EXPECT_EQ(t.notices.first(), u"Another VPN (wireguard-home) is running and may conflict with Enhanced Mode, "
                                 "which can prevent you from getting online. Consider turning it off first."_s);

    t.system.setTakeoverMode(false);
    EXPECT_FALSE(t.tun());
    EXPECT_TRUE(t.systemProxy());
    drainEvents();
    EXPECT_EQ(t.notices.size(), 1);  // no adapter check for the system proxy

    // The toggles flip one flag each and keep everything else.
    t.system.updateTun();
    EXPECT_TRUE(t.tun());
    EXPECT_TRUE(t.systemProxy());
    Tun expected = before;
    expected.enable = true;
    EXPECT_EQ(t.f.c().config.patchClashConfigProvider.value().tun, expected);
    t.system.updateSystemProxy();
    EXPECT_FALSE(t.systemProxy());
    EXPECT_TRUE(t.tun());
    t.system.updateAutoLaunch();
    EXPECT_TRUE(t.f.c().config.appSettingProvider.value().autoLaunch);
}

TEST(SystemOperations, VisibilityLocalAddressViewSizeAndBrightness) {
    SystemFixture t;
    t.system.updateVisible();
    EXPECT_EQ(t.window.calls, (QStringList{u"renderResume"_s, u"show"_s, u"focus"_s, u"taskbar on"_s}));
    t.window.calls.clear();
    t.system.updateVisible();
    EXPECT_EQ(t.window.calls, (QStringList{u"renderPause"_s, u"hide"_s, u"taskbar off"_s}));

    t.interfaces = {};
    t.f.c().app.localIpProvider.set(u"10.0.0.1"_s);
    auto looking = t.system.updateLocalIp();
    EXPECT_EQ(t.f.c().app.localIpProvider.value(), std::nullopt);
    t.f.clock.advance(299ms);
    EXPECT_EQ(t.f.c().app.localIpProvider.value(), std::nullopt);
    t.f.clock.advance(1ms);
    ASSERT_TRUE(fakes::finish(looking));
    EXPECT_EQ(t.f.c().app.localIpProvider.value(), QString());  // no address: the empty text

    t.system.updateViewSize(QSizeF(500, 700));
    t.system.updateBrightness();
    ASSERT_TRUE(spinUntil([&] { return t.f.c().app.viewSizeProvider.value() == QSizeF(500, 700); }));
    EXPECT_EQ(t.f.c().app.systemBrightnessProvider.value(), Brightness::dark);
}

TEST(AppStateManager, ChecksTheAddressWhenItsTriggerChangesAndRefreshesGroupsOnRequest) {
    DetectionFixture t;
    fakes::ShellController controller;
    fakes::WindowService window;
    SystemOperations system{{.container = t.f.c(), .windowService = window}};
    AppStateManager manager({t.f.c(), controller, t.detection, system, window});
    const auto checksAfterDebounce = [&] {
        drainEvents();
        t.f.clock.advance(300ms);
        drainEvents();
        return t.checks.size();
    };
    // Initialised with the dashboard's network card shown: one check.
    t.f.c().app.initProvider.set(true);
    EXPECT_EQ(checksAfterDebounce(), 1);
    t.answer(0, Result<IpInfo>::success(IpInfo{u"203.0.113.5"_s, u"NL"_s}));
    // The counter raised while the proxy stays stopped and the address is known: nothing to look up.
    t.f.c().app.checkIpNumProvider.set(1);
    EXPECT_EQ(checksAfterDebounce(), 1);
    // Without the card nothing is checked.
    t.f.c().config.appSettingProvider.update([](AppSettingProps p) {
        p.dashboardWidgets.removeAll(DashboardWidget::networkDetection);
        return p;
    });
    t.f.c().view.networkDetectionProvider.set(NetworkDetectionState{true, std::nullopt});
    t.f.c().app.checkIpNumProvider.set(2);
    EXPECT_EQ(checksAfterDebounce(), 1);

    // The proxies page asks for fresh groups; so does a new sort.
    t.f.c().app.currentPageLabelProvider.set(PageLabel::proxies);
    drainEvents();
    t.f.c().app.sortNumProvider.set(1);
    drainEvents();
    EXPECT_EQ(controller.count(u"updateGroupsDebounce"_s), 2);

    // Back in front: rendering resumes, and a check is tried after the next frame.
    manager.onApplicationStateChanged(Qt::ApplicationInactive);
    manager.onApplicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(controller.count(u"renderResume"_s), 1);
    ASSERT_TRUE(spinUntil([&] { return controller.count(u"tryCheckIp"_s) == 1; }));
}

}  // namespace
