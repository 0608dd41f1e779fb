// A start against the stand-in engine as a real child, with the system-proxy
// manager and the "proxy" channel over a registry file: an engine whose mixed
// port never opens ends failedMixedPort with its listeners stopped, and the
// system proxy never points at the dead port; one whose port opens ends
// started with the system proxy on it.

#include "common/system_proxy/proxy.h"
#include "core/core_service.h"
#include "manager/start/proxy_manager.h"
#include "manager/start/safe_start_transaction.h"
#include "manager/start/wait_for_listening.h"
#include "scripted_start_steps.h"
#include "platform/file_registry.h"
#include "platform/proxy_channel/system_proxy_channel.h"
#include "support/event_loop.h"
#include "support/free_port.h"
#include "support/task_await.h"
#include "support/temp_home.h"
#include "support/qt_tree_path.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const char *kProfile = R"(
mode: rule
proxies:
  - {name: "A", type: ss, server: 192.0.2.1, port: 1, cipher: aes-128-gcm, password: x}
proxy-groups:
  - {name: "Main", type: select, proxies: [A]}
rules:
  - MATCH,Main
)";

struct Case {
    const char *listener;
    StartOutcome outcome;
    bool proxyOn;
};

TEST(StartWithEngine, TheSystemProxyOnlyEverPointsAtAListeningPort) {
    for (const Case &c :
         {Case{"never", StartOutcome::failedMixedPort, false}, Case{"ok", StartOutcome::started, true}}) {
        SCOPED_TRACE(c.listener);
        pelko::testing::TempDir home;
        const int port = pelko::testing::freeLoopbackPort();
        (void)home.write("config.yaml", "mixed-port: " + std::to_string(port) + kProfile);
        (void)home.write("control.json", std::string(R"({"listener": ")") + c.listener + "\"}");
        qputenv("PELKO_STANDIN_CONTROL", QByteArray::fromStdString((home / "control.json").string()));

        CoreServiceOptions options;
        options.corePath = pelko::testing::qTreePath(ENGINE_PATH);
        options.helperPort = 1;  // no helper service: the engine is our own child
        CoreService engine(options);
        auto starting = engine.start();
        ASSERT_TRUE(awaitTask(starting, 20s).ok());
        const QString homeDir = QString::fromStdString(home.path().string());
        auto initialising = engine.init(InitParams{homeDir, 1});
        ASSERT_TRUE(awaitTask(initialising, 20s));
        auto configuring = engine.setupConfig(SetupParams{{}, u"http://127.0.0.1:1/"_s});
        ASSERT_EQ(awaitTask(configuring, 20s), QString());

        // The system proxy: the channel over a registry file, and the manager
        // following the proxy state that the start records.
        auto registry = std::make_shared<FileRegistry>(QString::fromStdString((home / "registry.json").string()));
        SystemProxyChannel channel(registry, nullptr);
        channel.install();
        installProxy();
        StateCell<ProxyState> state(ProxyState{false, true, {}, port});
        LazyCell<Derived<ProxyState>> cell(CellLife::disposable, [&state] {
            auto d = std::make_unique<Derived<ProxyState>>();
            d->compute([&state] { return state.value(); });
            return d;
        });
        ProxyManagerDeps deps;
        deps.isExiting = [] { return false; };
        deps.proxy = proxy();
        deps.log = [](const QString &, LogLevel) {};
        deps.console = [](const QString &) {};
        deps.guardPath = u"/nonexistent"_s;
        ProxyManager manager(cell.watch(), deps);
        quint32 mostEnabled = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const auto s = readInternetSettings(*registry);
            if (s) mostEnabled = std::max(mostEnabled, s->enable());
        });
        watch.start(5);

        QStringList log;
        ScriptedStartSteps::Script script;
        script.apply = ProfileApplyResult{true, ProfileApplyStage::done, {}, 2, GlobalSyncStatus::skippedNotGlobalMode};
        ScriptedStartSteps steps(script, {engine, state, port, ListeningWait{120ms, 1500ms}});
        steps.log = [&log](const QString &line) { log.push_back(line); };
        auto transaction = runSafeStartTransaction(StartTrigger::manual, steps);
        EXPECT_EQ(awaitTask(transaction, 30s), c.outcome) << log.join(u'\n').toStdString();
        EXPECT_EQ(steps.listenerStarted, std::optional<bool>(true));

        if (c.proxyOn) {
            ASSERT_TRUE(spinUntil([&] { return mostEnabled == 1; }, 10s));
            const auto s = readInternetSettings(*registry);
            EXPECT_EQ(s->server(), u"127.0.0.1:"_s + QString::number(port));
            auto probing = probeLoopbackPort(port);
            EXPECT_TRUE(awaitTask(probing, 5s));
            EXPECT_FALSE(steps.stopAnswered.has_value());
        } else {
            EXPECT_EQ(steps.stopAnswered, std::optional<bool>(true));
            EXPECT_EQ(log.filter(u"mixedPort: NOT listening after "_s).size(), 1) << log.join(u'\n').toStdString();
            spinFor(300ms);  // the manager has nothing to act on; give a stray request the time to show
            EXPECT_EQ(mostEnabled, 0u);
            auto probing = probeLoopbackPort(port);
            EXPECT_FALSE(awaitTask(probing, 5s));
        }
        auto stopping = engine.shutdown(true);
        (void)awaitTask(stopping, 20s);
        qunsetenv("PELKO_STANDIN_CONTROL");
    }
}

}  // namespace
