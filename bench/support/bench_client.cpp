/*
 * Builds a client from the bottom up: the temporary folder and environment, then preferences and
 * database, the state over them, the engine link, and last the controller that ties these
 * together. Asynchronous steps go through `finish`, which turns the event loop until the task is
 * done, so connecting the engine needs a live application object. Service and elevation requests
 * end in NoService, whose tasks complete without waiting.
 */
#include "bench_client.h"

#include "common/app_path.h"
#include "models/preferences.h"
#include "controller/core_controller_ext.h"
#include "database/database.h"
#include "models/profile/profile.h"
#include "providers/state_container.h"
#include "state/global_state.h"
#include "support/qt_tree_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace pelko::bench {

QCoro::Task<Result<ServiceQuery, ServiceError>> NoService::query() { co_return ServiceQuery{}; }

QCoro::Task<Result<void, ServiceError>> NoService::installAndStart(bool) {
    co_return ServiceError{ServiceError::Kind::unavailable, u"no service in the benchmark"_s};
}

QCoro::Task<Result<void, ServiceError>> NoService::run(QString, QStringList) {
    co_return ServiceError{ServiceError::Kind::unavailable, u"no elevation in the benchmark"_s};
}

BenchClient::BenchClient() {
    if (!home.isValid()) throw std::runtime_error("no temporary folder");
    // Set before the database path is asked for below, so that code reading these variables lands
    // in the temporary folder.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + u"/data"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + u"/config"_s).toUtf8());

    prefs = std::make_unique<Preferences>(home.path() + u"/shared_preferences.json"_s, nullptr);
    db = std::make_unique<Database>(AppPath::instance().databasePath());
    StateContainerDeps deps;
    deps.database = db.get();
    deps.debouncer = &debouncer;
    // Reports success without writing anything.
    deps.saveConfig = [](Config) -> QCoro::Task<bool> { co_return true; };
    container = std::make_unique<StateContainer>(std::move(deps), Overrides{});
    container->config.patchClashConfigProvider.update([](ClashConfig p) {
        p.mode = Mode::rule;
        return p;
    });
    GlobalState::Deps globalDeps;
    globalDeps.preferences = prefs.get();
    globalDeps.database = db.get();
    global = std::make_unique<GlobalState>(std::move(globalDeps), messages, languages);

    CoreServiceOptions serviceOptions;
    serviceOptions.corePath = pelko::testing::qTreePath(ENGINE_PATH);
    serviceOptions.helperPort = 1;
    service = std::make_unique<CoreService>(serviceOptions);
    CoreControllerOptions coreOptions;
    coreOptions.assetRoot = pelko::testing::qTreePath(PELKO_ASSET_ROOT);
    core = std::make_unique<CoreController>(*service, coreOptions);
    // `none` fills both slots because NoService implements both interfaces; it is declared before
    // `windows` and so outlives it.
    windows = std::make_unique<Windows>(Windows::Deps{&none, &none, {}});
    system = std::make_unique<System>(*windows);
    AppController::Options controllerDeps;
    controllerDeps.debouncer = &debouncer;
    requestHost = std::make_unique<AppRequestHost>(*container, *global, shared.attached);
    controller = std::make_unique<AppController>(
        *container, *global, *core, *system,
        AppController::Parts{
            .shared = shared, .connectFlow = flowPort, .scheduler = noScheduler, .requests = *requestHost, .shell = {}},
        std::move(controllerDeps));
}

// The body runs while all members are still alive. They then go in reverse order of declaration,
// the controller first and `home` last, so the folder outlives the database object and the
// preferences.
BenchClient::~BenchClient() {
    // Made static: after main the event loop is gone and the link just closes.
    if (QCoreApplication::instance() != nullptr) finish(core->destroy());
}

// The id 1 ties three places together: the file's path, the stored profile and the current profile
// in the config. The file is written and closed before the profile is selected, and a second call
// overwrites it.
void BenchClient::makeCurrent(const QByteArray &yaml, const QString &label) {
    const QString path = AppPath::instance().getProfilePath(u"1"_s);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("profile not written");
    file.write(yaml);
    file.close();
    Profile profile = Profile::normal(label);
    profile.id = 1;
    container->profiles.put(profile);
    container->config.currentProfileIdProvider.set(1);
}

// Initialisation starts only once the connect task has finished; `finish` throws if either takes
// longer than its default 120 s.
void BenchClient::connectEngine() {
    finish(CoreControllerExt::_connectCore(*controller));
    finish(CoreControllerExt::_initCore(*controller));
}

}  // namespace pelko::bench
