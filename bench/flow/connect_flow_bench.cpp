// A healthy check round of the connect flow against the stand-in engine as a
// child process: from the started signal until the flow says connected (the
// 600 ms debounce, one delay test through the node and one download through
// the mixed port included), the client's own CPU on the UI thread in that
// time, and the longest stretch in which the UI thread's event loop did not
// turn (registry and interface reads must not hold it up).

#include "common/app_path.h"
#include "common/debouncer.h"
#include "common/preferences.h"
#include "common/system.h"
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

class NoService final : public ServiceControl, public Elevation {
public:
    QCoro::Task<Result<ServiceQuery, ServiceError>> query() override { co_return ServiceQuery{}; }
    QCoro::Task<Result<void, ServiceError>> installAndStart(bool) override {
        co_return ServiceError{ServiceError::Kind::unavailable, u"no service in the benchmark"_s};
    }
    QCoro::Task<Result<void, ServiceError>> run(QString, QStringList) override {
        co_return ServiceError{ServiceError::Kind::unavailable, u"no elevation in the benchmark"_s};
    }
};

template <class T>
T finish(QCoro::Task<T> task) {
    QDeadlineTimer deadline(60'000);
    QTimer tick;
    tick.start(10);
    while (!task.isReady()) {
        if (deadline.hasExpired()) throw std::runtime_error("timed out");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return QCoro::waitFor(std::move(task));
}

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
struct Client {
    Client()
        : server([](const HttpRequestSeen &req) {
              if (req.target.endsWith("/204")) return HttpReply::withStatus(204);
              return HttpReply::withStatus(206, QByteArray(20000, 'd'));
          }) {
        if (!home.isValid()) throw std::runtime_error("no temporary folder");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + u"/data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + u"/config"_s).toUtf8());

        prefs = std::make_unique<Preferences>(home.path() + u"/shared_preferences.json"_s, nullptr);
        db = std::make_unique<Database>(AppPath::instance().databasePath());
        StateContainerDeps deps;
        deps.database = db.get();
        deps.debouncer = &debouncer;
        deps.saveConfig = [](Config) -> QCoro::Task<bool> { co_return true; };
        container = std::make_unique<StateContainer>(std::move(deps), Overrides{});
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
        GlobalState::Deps globalDeps;
        globalDeps.preferences = prefs.get();
        globalDeps.database = db.get();
        global = std::make_unique<GlobalState>(std::move(globalDeps));

        CoreServiceOptions serviceOptions;
        serviceOptions.corePath = QStringLiteral(ENGINE_PATH);
        serviceOptions.helperPort = 1;
        service = std::make_unique<CoreService>(serviceOptions);
        CoreControllerOptions coreOptions;
        coreOptions.assetRoot = QStringLiteral(PELKO_ASSET_ROOT);
        core = std::make_unique<CoreController>(*service, coreOptions);
        windows = std::make_unique<Windows>(Windows::Deps{&none, &none, {}});
        system = std::make_unique<System>(*windows);
        AppController::Deps controllerDeps;
        controllerDeps.container = container.get();
        controllerDeps.global = global.get();
        controllerDeps.core = core.get();
        controllerDeps.system = system.get();
        controllerDeps.debouncer = &debouncer;
        controller = std::make_unique<AppController>(std::move(controllerDeps));

        const QString path = AppPath::instance().getProfilePath(u"1"_s);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("profile not written");
        file.write(kProfile);
        file.close();
        Profile profile = Profile::normal(u"Bench"_s);
        profile.id = 1;
        container->profiles.put(profile);
        container->config.currentProfileIdProvider.set(1);

        finish(CoreControllerExt::_connectCore(*controller));
        finish(CoreControllerExt::_initCore(*controller));
        finish(SetupControllerExt::applyProfile(*controller, true, true));
        if (!finish(core->startListener())) throw std::runtime_error("no mixed port");

        auto registry = std::make_shared<FileRegistry>(home.path() + u"/registry.json"_s);
        const QString key = SystemProxyRegistry::internetSettingsKey();
        if (!registry->writeDword(key, u"ProxyEnable"_s, 1).ok() ||
            !registry->writeString(key, u"ProxyServer"_s, SystemProxyRegistry::serverFor(port)).ok())
            throw std::runtime_error("registry not written");

        ConnectFlowHostDeps hostDeps;
        hostDeps.controller = controller.get();
        hostDeps.registry = registry;
        hostDeps.probeTargets = QList<QUrl>{QUrl(QString::fromLatin1(server.base() + "/data"))};
        ConnectFlowOptions options;
        options.flow = &flow;
        options.forceStore = std::make_shared<NullForceStore>();
        flowServices = std::make_unique<ConnectFlowServices>(std::move(hostDeps), options);
    }
    ~Client() {
        if (QCoreApplication::instance() != nullptr) finish(core->destroy());
    }

    class NullForceStore final : public NodeForceStore {
    public:
        QCoro::Task<std::optional<QString>> read() override { co_return std::nullopt; }
        QCoro::Task<> write(QString) override { co_return; }
        QCoro::Task<> remove() override { co_return; }
    };

    QTemporaryDir home;
    LoopbackHttpServer server;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<Database> db;
    Debouncer debouncer;
    std::unique_ptr<StateContainer> container;
    std::unique_ptr<GlobalState> global;
    std::unique_ptr<CoreService> service;
    std::unique_ptr<CoreController> core;
    NoService none;
    std::unique_ptr<Windows> windows;
    std::unique_ptr<System> system;
    std::unique_ptr<AppController> controller;
    ConnectFlow flow;
    std::unique_ptr<ConnectFlowServices> flowServices;
};

Client &client() {
    static Client c;
    return c;
}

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
