// A system proxy left by an earlier run, cleared through the real "proxy"
// channel over a registry file: only a 127.0.0.1 proxy where nobody listens,
// only when this run has not started the proxy; a claim the crashed run left
// puts back what it replaced, unless that too was a dead loopback proxy. And
// a connect never records a dead loopback proxy as the setting to restore.

#include "manager/start/stale_proxy_cleanup.h"
#include "common/common_print.h"
#include "platform/file_registry.h"
#include "platform/proxy_channel/system_proxy_channel.h"
#include "platform/system_proxy_registry.h"
#include "support/event_loop.h"
#include "support/free_port.h"
#include "support/task_await.h"
#include "support/temp_home.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace Qt::StringLiterals;

// Runs the stale proxy cleanup, and a StartProxy and StopProxy pair, against a registry kept in a
// file, then reads back what is left. Every table row builds its own ChannelRig, writes the row's
// settings, runs one operation and compares the enable flag and server text with the row's
// expectation. A QTcpServer supplies the port that answers and a RefusingPort the one that does
// not; both are made before the rows and stay alive until the last has run. PrintTo gives gtest
// readable failure text, with a dash for a value that is absent.
inline void PrintTo(const InternetSettings &s, std::ostream *os) {
    *os << "{" << (s.proxyEnable ? std::to_string(*s.proxyEnable) : "-") << ", "
        << (s.proxyServer ? s.proxyServer->toStdString() : "-") << ", "
        << (s.proxyOverride ? s.proxyOverride->toStdString() : "-") << "}";
}

namespace {

using pelko::testing::RefusingPort;

QString loopback(quint16 port) { return u"127.0.0.1:"_s + QString::number(port); }

// A registry file with the channel installed as the handler of "proxy".
struct ChannelRig {
    // Declared first because the registry's path is built from it, and so destroyed last, after
    // the channel and the registry that use the file.
    pelko::testing::TempDir dir;
    std::shared_ptr<FileRegistry> registry =
        std::make_shared<FileRegistry>(QString::fromStdString((dir.path() / "registry.json").string()));
    SystemProxyChannel channel{registry, nullptr};

    // runCleanup passes clearStaleProxyOverChannel without naming this rig, so installing the
    // channel is what lets that call reach this rig's registry.
    ChannelRig() { channel.install(); }

    // Both proxyEnable and proxyServer must hold a value, since they are dereferenced unchecked.
    // The override in s is not read: "localhost" is written whatever it says, so rows may leave it
    // empty. A failed ASSERT here ends set(), not the calling test.
    void set(const InternetSettings &s) const {
        const QString key = SystemProxyRegistry::internetSettingsKey();
        ASSERT_TRUE(registry
                        ->writeValues({RegistryWrite{key, u"ProxyEnable"_s, *s.proxyEnable},
                                       RegistryWrite{key, u"ProxyServer"_s, *s.proxyServer},
                                       RegistryWrite{key, u"ProxyOverride"_s, u"localhost"_s}})
                        .ok());
    }
    [[nodiscard]] SystemProxyState state() const {
        const auto s = SystemProxyRegistry(*registry).state();
        EXPECT_TRUE(s.ok());
        return s ? *s : SystemProxyState{};
    }
    MethodAnswer call(const QString &method, const QVariant &arguments = {}) {
        auto calling = channel.handle(method, arguments);
        return awaitTask(calling, std::chrono::seconds(10));
    }
    // The started flag stands for this run's own proxy, while the clearing goes through the real
    // channel. The local cleanup outlives the wait, which gives up with a failure after ten
    // seconds.
    void runCleanup(bool started) const {
        StaleProxyCleanup cleanup;
        cleanup.registry = registry;
        cleanup.isStarted = [started] { return started; };
        cleanup.clearProxy = clearStaleProxyOverChannel;
        auto checking = cleanupStaleSystemProxy(cleanup);
        ASSERT_TRUE(spinUntil([&checking] { return checking.isReady(); }, std::chrono::seconds(10)));
    }
};

}  // namespace

TEST(StaleProxyCleanup, ClearsOnlyADeadLoopbackProxyThisRunDidNotStart) {
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    const RefusingPort nobody;
    const QString dead = loopback(nobody.port());
    const QString live = loopback(listener.serverPort());
    struct Case {
        const char *name;
        quint32 enable;
        QString server;
        bool started;
        bool cleared;
    };
    // The port rows mark the accepted length: 1 is left alone, 10 is cleared and 100000 is left
    // alone. The host is matched as text, so localhost with the same dead port stays, as does a
    // list per protocol. The two digits row needs port 10 on the test machine to have no listener.
    const Case cases[] = {
        {.name = "nobody listens", .enable = 1, .server = dead, .started = false, .cleared = true},
        {.name = "spaces around it", .enable = 1, .server = u"  "_s + dead + u" "_s, .started = false, .cleared = true},
        {.name = "one digit", .enable = 1, .server = u"127.0.0.1:1"_s, .started = false, .cleared = false},
        {.name = "two digits", .enable = 1, .server = u"127.0.0.1:10"_s, .started = false, .cleared = true},
        {.name = "a listener", .enable = 1, .server = live, .started = false, .cleared = false},
        {.name = "six digits", .enable = 1, .server = u"127.0.0.1:100000"_s, .started = false, .cleared = false},
        {.name = "host name",
         .enable = 1,
         .server = u"localhost:"_s + dead.section(u':', 1),
         .started = false,
         .cleared = false},
        {.name = "several protocols",
         .enable = 1,
         .server = u"http="_s + dead + u";https="_s + dead,
         .started = false,
         .cleared = false},
        {.name = "a company proxy",
         .enable = 1,
         .server = u"proxy.corp.example:8080"_s,
         .started = false,
         .cleared = false},
        {.name = "proxy off", .enable = 0, .server = dead, .started = false, .cleared = false},
        {.name = "started by this run", .enable = 1, .server = dead, .started = true, .cleared = false},
    };
    // The log targets hold the list by shared pointer, so it stays valid for as long as the
    // attached closures do, even past the end of this test.
    auto logs = std::make_shared<QStringList>();
    CommonPrint::instance().attach(LogListTarget{[logs](const Log &l) { logs->append(l.payload); },
                                                 [logs](const Log &l) { logs->append(l.payload); }});
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        ChannelRig rig;
        rig.set(InternetSettings{tc.enable, tc.server, {}});
        logs->clear();
        rig.runCleanup(tc.started);
        const InternetSettings after = rig.state().settings;
        EXPECT_EQ(after.enable(), tc.cleared ? 0u : tc.enable);
        EXPECT_EQ(after.server(), tc.server);  // only switched off, never rewritten
        if (tc.cleared) {
            // The log names the server without its surrounding spaces, while the check above
            // expects the registry to keep them.
            EXPECT_TRUE(logs->join(u'\n').contains(u"[boot-cleanup] stale system proxy "_s + tc.server.trimmed() +
                                                   u" (nobody listening), clearing"_s))
                << logs->join(u'\n').toStdString();
        }
    }
}

TEST(StaleProxyCleanup, AClaimLeftByACrashPutsBackOnlyALiveSetting) {
    const RefusingPort crashed;
    const quint16 crashedPort = crashed.port();
    const RefusingPort nobody;
    const QString deadToo = loopback(nobody.port());
    struct Case {
        const char *name;
        InternetSettings before;  // what the crashed run replaced
        InternetSettings after;
    };
    // A company proxy comes back switched on. A dead loopback proxy gets its text back but ends
    // with enable 0, and a setting that was off stays off.
    const Case cases[] = {
        {"a company proxy", {1u, u"proxy.corp.example:8080"_s, {}}, {1u, u"proxy.corp.example:8080"_s, {}}},
        {"a dead loopback proxy", {1u, deadToo, {}}, {0u, deadToo, {}}},
        {"no proxy", {0u, u""_s, {}}, {0u, u""_s, {}}},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        ChannelRig rig;
        rig.set(tc.before);
        // The crashed run's claim, as a version that recorded whatever it found.
        ASSERT_TRUE(SystemProxyRegistry(*rig.registry).claim(crashedPort, {u"localhost"_s}).ok());
        // Proves the claim took hold; without it the row would test an ordinary leftover proxy
        // instead of one that a claim can undo.
        ASSERT_TRUE(rig.state().isClients());
        rig.runCleanup(false);
        const SystemProxyState after = rig.state();
        EXPECT_EQ(after.settings.enable(), tc.after.enable());
        EXPECT_EQ(after.settings.server(), tc.after.server());
        EXPECT_FALSE(after.claimedServer.has_value());
    }
}

TEST(StaleProxyCleanup, AConnectNeverRecordsADeadLoopbackProxyToPutBack) {
    QTcpServer mixedPort;
    ASSERT_TRUE(mixedPort.listen(QHostAddress::LocalHost, 0));
    const RefusingPort nobody;
    const QString dead = loopback(nobody.port());
    struct Case {
        const char *name;
        InternetSettings before;
        quint32 enableAfterExit;
    };
    // Port 1 ends switched off here, although the cleanup above leaves the same text alone: what a
    // connect records follows a wider rule than what the cleanup clears.
    const Case cases[] = {
        {"a dead loopback proxy", {1u, dead, {}}, 0u},
        {"port 1", {1u, u"127.0.0.1:1"_s, {}}, 0u},
        {"a company proxy", {1u, u"proxy.corp.example:8080"_s, {}}, 1u},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        ChannelRig rig;
        rig.set(tc.before);
        const QVariantMap start{{u"port"_s, mixedPort.serverPort()}, {u"bypassDomain"_s, QStringList{}}};
        const MethodAnswer started = rig.call(u"StartProxy"_s, start);
        ASSERT_TRUE(started.ok());
        // Shows that StartProxy really replaced the setting, so finding the earlier server text
        // after StopProxy means it was put back and not merely left untouched.
        EXPECT_EQ(rig.state().settings.server(), loopback(mixedPort.serverPort()));
        const MethodAnswer stopped = rig.call(u"StopProxy"_s);
        ASSERT_TRUE(stopped.ok());
        const InternetSettings after = rig.state().settings;
        EXPECT_EQ(after.enable(), tc.enableAfterExit);
        EXPECT_EQ(after.server(), tc.before.server());
    }
}
