// A healthy check round of the connect flow against the stand-in engine as a
// child process: from the started signal until the flow says connected (the
// 600 ms debounce, one delay test through the node and one download through
// the mixed port included), the client's own CPU on the UI thread in that
// time, and the longest stretch in which the UI thread's event loop did not
// turn (registry and interface reads must not hold it up).

#include "bench_client.h"
#include "common/app_path.h"
#include "common/debouncer.h"
#include "models/preferences.h"
#include "common/desktop/system.h"
#include "controller/app_controller.h"
#include "controller/connect_flow_services.h"
#include "controller/core_controller_ext.h"
#include "controller/setup_controller_ext.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "database/database.h"
#include "platform/file_registry.h"
#include "platform/system_proxy_registry.h"
#include "providers/state_container.h"
#include "state/global_state.h"
#include "support/free_port.h"
#include "support/loopback_http_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#include <time.h>

using namespace Qt::StringLiterals;
using pelko::testing::HttpReply;
using pelko::testing::HttpRequestSeen;
using pelko::testing::LoopbackHttpServer;

namespace {

using pelko::bench::finish;

constexpr const char *kProfile = R"(mode: rule
proxies:
  - {name: "N", type: ss, server: 192.0.2.1, port: 1, cipher: aes-128-gcm, password: x}
proxy-groups:
  - {name: "Proxy", type: select, proxies: [N]}
rules:
  - MATCH,Proxy
)";

// One client with its engine started, the profile applied, the mixed port
// open, the system proxy in place and the connect flow wired; made once.
struct Client : pelko::bench::BenchClient {
    Client()
        : server([](const HttpRequestSeen &req) {
              if (req.target.endsWith("/204")) return HttpReply::withStatus(204);
              return HttpReply::ranged(req, QByteArray(100'000, 'd'));
          }) {
        const int port = int(pelko::testing::freeLoopbackPort());
        container->config.patchClashConfigProvider.update([port](ClashConfig p) {
            p.mode = Mode::rule;
            p.mixedPort = port;
            return p;
        });
        container->config.appSettingProvider.update([this](AppSettingProps s) {
            s.testUrl = QString::fromLatin1(server.base() + "/204");
            return s;
        });
        makeCurrent(kProfile, u"Bench"_s);
        connectEngine();
        finish(SetupControllerExt::applyProfile(*controller, true, true));
        if (!finish(core->startListener())) throw std::runtime_error("no mixed port");

        auto registry = std::make_shared<FileRegistry>(home.path() + u"/registry.json"_s);
        const QString key = SystemProxyRegistry::internetSettingsKey();
        if (!registry->writeDword(key, u"ProxyEnable"_s, 1).ok() ||
            !registry->writeString(key, u"ProxyServer"_s, SystemProxyRegistry::serverFor(port)).ok())
            throw std::runtime_error("registry not written");

        ConnectFlowDeps flowDeps;
        flowDeps.system.registry = registry;
        flowDeps.system.probeTargets = QList<QUrl>{QUrl(QString::fromLatin1(server.base() + "/data"))};
        ConnectFlowOptions options;
        options.forceStore = std::make_shared<NullForceStore>();
        flowServices = std::make_unique<ConnectFlowServices>(*controller, flowPort, std::move(flowDeps), options);
    }
    class NullForceStore final : public NodeForceStore {
    public:
        QCoro::Task<std::optional<QString>> read() override { co_return std::nullopt; }
        QCoro::Task<> write(QString) override { co_return; }
        QCoro::Task<> remove() override { co_return; }
    };

    LoopbackHttpServer server;
    std::unique_ptr<ConnectFlowServices> flowServices;
};

Client &client() { return pelko::bench::untilApplicationEnds<Client>(); }

double cpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// Turns the event loop until the flow has ended its round, noting the longest
// gap between two turns of a 1 ms timer.
bool runUntilSettled(ConnectFlow &flow, double &longestStallMs) {
    QDeadlineTimer deadline(30'000);
    QElapsedTimer since;
    since.start();
    QTimer pulse;
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        longestStallMs = std::max(longestStallMs, double(since.nsecsElapsed()) / 1e6 - 1.0);
        since.restart();
    });
    pulse.start(1);
    for (;;) {
        const ConnectFlowPhase phase = flow.state().phase;
        if (phase == ConnectFlowPhase::connected) return true;
        if (phase == ConnectFlowPhase::failed || phase == ConnectFlowPhase::degraded || deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void BM_TriggerToConnected(benchmark::State &state) {
    Client &c = client();
    double uiCpu = 0, longestStall = 0;
    for (auto _ : state) {
        c.container->app.runTimeProvider.set(std::nullopt);
        // The stop's listeners end the session and leave the flow idle.
        QDeadlineTimer idle(5'000);
        while (c.flow.state().phase != ConnectFlowPhase::idle && !idle.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (c.flow.state().phase != ConnectFlowPhase::idle) {
            state.SkipWithError("the stop did not end the session");
            return;
        }
        const double ui0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        QElapsedTimer wall;
        wall.start();
        c.container->app.runTimeProvider.set(1);
        double stall = 0;
        if (!runUntilSettled(c.flow, stall)) {
            state.SkipWithError("the round did not end connected");
            return;
        }
        state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
        uiCpu += cpuMs(CLOCK_THREAD_CPUTIME_ID) - ui0;
        longestStall = std::max(longestStall, stall);
    }
    // The UI thread's own CPU per round (the rest is waiting for timers, the
    // engine and the download), and the longest time its loop stood still.
    state.counters["ui_cpu_ms"] = uiCpu / double(state.iterations());
    state.counters["longest_stall_ms"] = longestStall;
}
BENCHMARK(BM_TriggerToConnected)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
