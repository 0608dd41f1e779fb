// A subscription-sized profile (10,000 proxies, 200 groups, 30,000 rules)
// applied end to end against the stand-in engine as a child process:
// applyProfile from the call until the groups are in the cells. Beside it,
// the engine's own share: its parse of the profile file (getConfig, the
// answer included) and of the written config.yaml (setupConfig).

#include "common/app_path.h"
#include "common/debouncer.h"
#include "common/preferences.h"
#include "common/system.h"
#include "common/yaml/yaml.h"
#include "controller/app_controller.h"
#include "controller/core_controller_ext.h"
#include "controller/setup_controller_ext.h"
#include "controller/state_controller_ext.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "database/database.h"
#include "large_profile.h"
#include "providers/state_container.h"
#include "state/global_state.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#include <time.h>

using namespace Qt::StringLiterals;

namespace {

// The helper service is never asked for: TUN stays off.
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

// Turns the event loop until the task is done; the loop sleeps between
// events (a tick wakes it to look), so the client's CPU figures count work.
template <class T>
T finish(QCoro::Task<T> task) {
    QDeadlineTimer deadline(120'000);
    QTimer tick;
    tick.start(10);
    while (!task.isReady()) {
        if (deadline.hasExpired()) throw std::runtime_error("timed out");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return QCoro::waitFor(std::move(task));
}

// One client over a temporary home with the large profile current and the
// engine started and initialised; made once for all benchmarks.
struct Client {
    Client() {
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
        container->config.patchClashConfigProvider.update([](ClashConfig p) {
            p.mode = Mode::rule;
            return p;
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

        // No url-test intervals: the engine would measure 3,350 members on load.
        LargeProfileOptions options;
        options.testUrl = "http://127.0.0.1:9/generate_204";
        options.interval = false;
        const QString path = AppPath::instance().getProfilePath(u"1"_s);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("profile not written");
        file.write(*Yaml::instance().encodeUtf8(largeProfile(options)).data);
        file.close();
        Profile profile = Profile::normal(u"Large"_s);
        profile.id = 1;
        container->profiles.put(profile);
        container->config.currentProfileIdProvider.set(1);

        finish(CoreControllerExt::_connectCore(*controller));
        finish(CoreControllerExt::_initCore(*controller));
    }
    ~Client() {
        // Made static: after main the event loop is gone and the link just closes.
        if (QCoreApplication::instance() != nullptr) finish(core->destroy());
    }

    QTemporaryDir home;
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

void BM_ApplyProfile(benchmark::State &state) {
    Client &c = client();
    qsizetype groups = 0;
    double uiThread = 0, process = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.container->app.groupsProvider.set(makeShared<QList<Group>>());
        const double ui0 = cpuMs(CLOCK_THREAD_CPUTIME_ID), all0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        state.ResumeTiming();
        finish(SetupControllerExt::applyProfile(*c.controller, true, true));
        state.PauseTiming();
        uiThread += cpuMs(CLOCK_THREAD_CPUTIME_ID) - ui0;
        process += cpuMs(CLOCK_PROCESS_CPUTIME_ID) - all0;
        state.ResumeTiming();
        groups = c.container->app.groupsProvider.value()->size();
        if (groups == 0) {
            state.SkipWithError("no groups after the apply");
            return;
        }
    }
    state.counters["groups"] = double(groups);
    // Client CPU per apply: on the UI thread, and in the whole client process
    // (workers included); the rest of the time the client waits for the engine.
    state.counters["ui_cpu_ms"] = uiThread / double(state.iterations());
    state.counters["client_cpu_ms"] = process / double(state.iterations());
}
BENCHMARK(BM_ApplyProfile)->Unit(benchmark::kMillisecond)->Iterations(5);

// The engine reads the profile file and answers its map.
void BM_EngineGetConfig(benchmark::State &state) {
    Client &c = client();
    for (auto _ : state) {
        const Result<Json> config = finish(c.core->getConfig(1));
        if (!config) {
            state.SkipWithError("getConfig failed");
            return;
        }
    }
}
BENCHMARK(BM_EngineGetConfig)->Unit(benchmark::kMillisecond)->Iterations(5);

// The engine reads the written config.yaml and builds its groups.
void BM_EngineSetupConfig(benchmark::State &state) {
    Client &c = client();
    finish(SetupControllerExt::applyProfile(*c.controller, true, true));
    for (auto _ : state) {
        const QString message = finish(c.core->setupConfig(StateControllerExt::setupParams(*c.controller)));
        if (!message.isEmpty()) {
            state.SkipWithError(message.toStdString().c_str());
            return;
        }
    }
}
BENCHMARK(BM_EngineSetupConfig)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
