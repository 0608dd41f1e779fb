// A system proxy left by an earlier run: cleared only when it names
// 127.0.0.1 with a two- to five-digit port where nobody listens and this run
// has not started the proxy.

#include "application/stale_proxy_cleanup.h"
#include "common/common_print.h"
#include "platform/file_registry.h"
#include "support/event_loop.h"
#include "support/temp_home.h"

#include <QHostAddress>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"_s;

quint16 freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

}  // namespace

TEST(StaleProxyCleanup, ClearsOnlyAStaleLoopbackProxy) {
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    const QString freeServer = u"127.0.0.1:"_s + QString::number(freePort());
    struct Case {
        const char *name;
        quint32 enable;
        QString server;
        bool started;
        bool cleared;
    };
    const Case cases[] = {
        {"nobody listens", 1, freeServer, false, true},
        {"spaces around it", 1, u"  "_s + freeServer + u" "_s, false, true},
        {"a listener", 1, u"127.0.0.1:"_s + QString::number(listener.serverPort()), false, false},
        {"one-digit port", 1, u"127.0.0.1:1"_s, false, false},
        {"six digits", 1, u"127.0.0.1:100000"_s, false, false},
        {"host name", 1, u"localhost:"_s + freeServer.section(u':', 1), false, false},
        {"several protocols", 1, u"http="_s + freeServer + u";https="_s + freeServer, false, false},
        {"proxy off", 0, freeServer, false, false},
        {"started by this run", 1, freeServer, true, false},
    };
    auto logs = std::make_shared<QStringList>();
    CommonPrint::instance().attach(LogListTarget{[logs](const Log &l) { logs->append(l.payload); },
                                                 [logs](const Log &l) { logs->append(l.payload); }});
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        pelko::testing::TempDir dir;
        auto registry = std::make_shared<FileRegistry>(QString::fromStdString((dir.path() / "registry.json").string()));
        ASSERT_TRUE(registry->writeDword(kKey, u"ProxyEnable"_s, tc.enable).ok());
        ASSERT_TRUE(registry->writeString(kKey, u"ProxyServer"_s, tc.server).ok());
        int clears = 0;
        StaleProxyCleanup cleanup;
        cleanup.registry = registry;
        cleanup.isStarted = [&tc] { return tc.started; };
        cleanup.clearProxy = [&clears, registry]() -> QCoro::Task<> {
            ++clears;
            (void)registry->writeDword(kKey, u"ProxyEnable"_s, 0);
            co_return;
        };
        logs->clear();
        auto checking = cleanupStaleSystemProxy(cleanup);
        ASSERT_TRUE(spinUntil([&checking] { return checking.isReady(); }, std::chrono::seconds(5)));
        EXPECT_EQ(clears, tc.cleared ? 1 : 0);
        if (tc.cleared) {
            EXPECT_TRUE(logs->join(u'\n').contains(u"[boot-cleanup] stale system proxy "_s + freeServer +
                                                   u" (nobody listening), clearing"_s));
        }
    }
}
