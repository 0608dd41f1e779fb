/*
 * Builds a complete application controller for tests, with a child process as its engine, and
 * takes it down again. The constructor wires the parts from the bottom up: log capture, store and
 * state container, global state, engine link, then the controller over all of them. From there a
 * test steers the engine through a control file and reads back what it received from a trace file.
 * Waiting goes through drive(), which runs the event loop and, with a fake clock, decides when
 * fake time may pass. The destructor first lets running work finish, then stops the engine, and
 * only then releases the parts.
 */
#include "controller_fixture.h"

#include "application/app_services.h"
#include "common/desktop_hooks/navigation.h"

#include "common/request/request.h"
#include "models/profile/profile_files.h"

#include "common/app_path.h"
#include "common/common_print.h"
#include "controller/core_controller_ext.h"
#include "database/profiles_dao.h"
#include "support/memory_secure_storage.h"
#include "support/qt_tree_path.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>

#include <algorithm>

using namespace Qt::StringLiterals;

QCoro::Task<Result<ServiceQuery, ServiceError>> FakeServiceControl::query() { co_return state; }

QCoro::Task<Result<void, ServiceError>> FakeServiceControl::installAndStart(bool) {
    ++installs;
    // The attempt is counted above before the refusal is checked, so refused installations show in
    // `installs` too.
    if (installError) co_return *installError;
    // After a successful install the next query() reports the new state without the test setting
    // it.
    state = ServiceQuery{true, true};
    co_return Result<void, ServiceError>::success();
}

QCoro::Task<Result<void, ServiceError>> RefusingElevation::run(QString program, QStringList arguments) {
    // The program goes in front of its arguments, so each entry in `calls` is one full command
    // line with the program at index 0.
    arguments.prepend(program);
    calls.push_back(arguments);
    co_return ServiceError{ServiceError::Kind::refused, u"administrator rights were refused"_s};
}

std::string standardProfile() {
    // C is a member of Main only, so selecting it in Other is not possible. Traffic for
    // example.com and its subdomains goes to Main, everything else falls through to Other.
    return R"(mode: rule
log-level: info
proxies:
  - {name: "A", type: ss, server: 192.0.2.1, port: 1, cipher: aes-128-gcm, password: x}
  - {name: "B", type: ss, server: 192.0.2.2, port: 1, cipher: aes-128-gcm, password: x}
  - {name: "C", type: ss, server: 192.0.2.3, port: 1, cipher: aes-128-gcm, password: x}
proxy-groups:
  - {name: "Main", type: select, proxies: [A, B, C]}
  - {name: "Other", type: select, proxies: [A, B]}
rules:
  - DOMAIN-SUFFIX,example.com,Main
  - MATCH,Other
)";
}

ControllerFixture::ControllerFixture(ControllerFixtureOptions options) {
    // Without the option `clock` stays empty, and drive() tests exactly that to choose between
    // real and fake time.
    if (options.fakeClock) clock.emplace();
    const QString dir = QString::fromStdString(home.path().string());
    controlPath = dir + u"/standin-control.json"_s;
    tracePath = dir + u"/standin-trace.jsonl"_s;
    control(options.control);
    // The engine is a child process and finds its two files through these variables, so they must
    // be set before it starts. They belong to the whole process: a second fixture alive at the
    // same time would overwrite them.
    qputenv("PELKO_STANDIN_CONTROL", controlPath.toUtf8());
    qputenv("PELKO_STANDIN_TRACE", tracePath.toUtf8());

    // The callbacks take their own share of the list rather than `this`, because the process-wide
    // printer holds them independently of the fixture's members.
    auto logs = _logs;
    CommonPrint::instance().attach(LogListTarget{[logs](const Log &l) { logs->append(l.payload); },
                                                 [logs](const Log &l) { logs->append(l.payload); }});

    prefs = std::make_unique<Preferences>(dir + u"/store/shared_preferences.json"_s,
                                          std::make_shared<pelko::testing::MemorySecureStorage>());
    db = std::make_unique<Database>(AppPath::instance().databasePath());
    debouncer = std::make_unique<Debouncer>();
    StateContainerDeps deps;
    // The container works on raw pointers. The fixture declares database and debouncer before the
    // container, so they are destroyed after it; keep that order.
    deps.database = db.get();
    deps.debouncer = debouncer.get();
    deps.navigationItems = [](const NavigationInputs &inputs) { return Navigation::getItems(inputs.openLogs); };
    // The default reports success, so code that saves the settings carries on as if they had been
    // written.
    deps.saveConfig = options.saveConfig ? options.saveConfig : [](Config) -> QCoro::Task<bool> { co_return true; };
    container = std::make_unique<StateContainer>(std::move(deps), Overrides{});
    container->app.initProvider.set(true);
    // Rule mode unless a test asks for global mode (the product's default),
    // so a set-up leaves GLOBAL alone.
    container->config.patchClashConfigProvider.update([](ClashConfig p) {
        p.mode = Mode::rule;
        return p;
    });

    GlobalState::Deps globalDeps;
    globalDeps.preferences = prefs.get();
    globalDeps.database = db.get();
    globalDeps.debouncer = debouncer.get();
    globalDeps.scriptRunner = pelko::testing::qTreePath(SCRIPT_RUNNER_PATH);
    global = std::make_unique<GlobalState>(std::move(globalDeps), messages,
                                           options.languages ? *options.languages : languages);
    if (options.languages) global->followLocale(*container);

    CoreServiceOptions serviceOptions;
    serviceOptions.corePath = pelko::testing::qTreePath(ENGINE_PATH);
    serviceOptions.helperPort = options.helperPort;  // by default nothing listens: the engine is our own child
    serviceOptions.helperLimit = options.helperLimit;
    service = std::make_unique<CoreService>(serviceOptions);
    CoreControllerOptions coreOptions;
    coreOptions.assetRoot = pelko::testing::qTreePath(PELKO_ASSET_ROOT);
    core = std::make_unique<CoreController>(*service, coreOptions);

    // `helperAnswers` is read on each call, so a test can change the answer after construction.
    windows = std::make_unique<Windows>(
        Windows::Deps{&serviceControl, &elevation, [this]() -> QCoro::Task<bool> { co_return helperAnswers; }});
    system = std::make_unique<System>(*windows);

    // The own flow exists only when no flow was passed in; the dereference on the next line relies
    // on this same condition.
    if (!options.flow) ownFlow = std::make_unique<ConnectFlow>();
    flowPort = std::make_unique<FlowStartPort>(options.flow ? *options.flow : *ownFlow);
    if (options.scheduler)
        scheduler = std::make_unique<SchedulerServices>(*core, shared.schedulerIdentity, std::move(*options.scheduler));
    requestHost = std::make_unique<AppRequestHost>(*container, *global, shared.attached);
    request = std::make_unique<Request>(*requestHost, subscriptions);
    // The factory may use the store, the core and the request host, but `throttler`, `render` and
    // `controller` are still null when it runs. With the render option on, the fixture's render
    // replaces whatever render the factory set.
    ControllerShell shell = options.shell ? options.shell(*this) : ControllerShell{};
    if (options.render) {
        // After the clock: a throttler keeps a timer of the clock it was made on.
        throttler = std::make_unique<Throttler>();
        render = std::make_unique<Render>(nullptr, *throttler, [](const QString &) {});
        shell.render = render.get();
    }
    // The controller gets the scheduler here, so the scheduler has to be built first. The cast
    // gives both branches of the conditional a common base, which lets it yield a reference to
    // either object.
    AppController::Parts parts{.shared = shared,
                               .connectFlow = options.connectFlow ? *options.connectFlow : *flowPort,
                               .scheduler = scheduler ? static_cast<SchedulerVerdicts &>(*scheduler) : noScheduler,
                               .requests = *requestHost,
                               .shell = std::move(shell)};
    AppController::Options controllerDeps;
    controllerDeps.debouncer = debouncer.get();
    controllerDeps.gatewayDirectRules = [rules = options.directRules] { return rules; };
    controllerDeps.safeStart = options.safeStart;
    // Profiles come over plain HTTP and the engine checks them, as in the program.
    controllerDeps.profileFiles.fetch = [this](QString url) { return fetchProfileFile(*request, std::move(url)); };
    controllerDeps.profileFiles.validate = [c = core.get()](QString path) { return c->validateConfig(path); };
    controller = std::make_unique<AppController>(*container, *global, *core, *system, parts, std::move(controllerDeps));
    if (options.coreManager) coreManager = std::make_unique<CoreManagerHost>(*controller, [] { return true; });
}

ControllerFixture::~ControllerFixture() {
    // The manager was built over the controller, so it goes while the controller still exists.
    coreManager.reset();
    // Whatever still runs finishes before the parts it uses go (a test may
    // have ended the controller itself).
    if (controller) spinUntil([this] { return shared.idle(); }, std::chrono::seconds(10));
    run(core->destroy());
    // The killed engine is reaped before the link that owns it goes.
    spinUntil([this] { return service->findChildren<QProcess *>().isEmpty(); }, std::chrono::seconds(5));
    // The controller's fetch callback dereferences `request` when it is called, so no profile
    // fetch may start from here on.
    request.reset();
    controller.reset();
    // The printer outlives the fixture. Empty callbacks have to be in place before the members go,
    // or later log lines would still be sent to this fixture's targets.
    CommonPrint::instance().attach(LogListTarget{[](const Log &) {}, [](const Log &) {}});
    qunsetenv("PELKO_STANDIN_CONTROL");
    qunsetenv("PELKO_STANDIN_TRACE");
}

Profile ControllerFixture::addProfile(qint64 id, const std::string &yaml, const QString &label) {
    const QString path = AppPath::instance().getProfilePath(QString::number(id));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(yaml.data(), qint64(yaml.size()));
    file.close();
    Profile profile = Profile::normal(label);
    // Replaces the id with the caller's, which also named the file above; the two must match for
    // the profile to find its file.
    profile.id = id;
    profile.lastUpdateDate = QDateTime::currentDateTimeUtc();
    // The file is closed before the profile is put, and the id becomes current last, so nothing
    // reacting to the new id meets an unwritten file.
    container->profiles.put(profile);
    container->config.currentProfileIdProvider.set(id);
    return profile;
}

Script ControllerFixture::addScript(qint64 id, const QString &text) {
    Script script;
    script.id = id;
    script.label = u"script"_s;
    script.lastUpdateTime = QDateTime::currentDateTimeUtc();
    const QString path = ScriptExt::path(script);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.toUtf8());
    file.close();
    auto restoring = db->restore({}, {script}, {}, {});
    restoring.waitForFinished();
    // The script went straight into the database, past the container. The wait above blocks
    // without running the event loop, so the cell needs this second wait to catch up.
    spinUntil([this, id] {
        const auto scripts = container->scripts.state().value;
        return scripts && ScriptsExt::get(*scripts, id).has_value();
    });
    return script;
}

bool ControllerFixture::startEngine() {
    run(CoreControllerExt::_connectCore(*controller));
    // The outcome of connecting is read from the status cell; an engine that did not connect is
    // not initialised.
    if (container->app.coreStatusProvider.value() != CoreStatus::connected) return false;
    run(CoreControllerExt::_initCore(*controller));
    return true;
}

void ControllerFixture::control(const Json &control) {
    // Each call replaces the whole set: a control object without a "silent" array makes every
    // method count as answered again. engineOwesAnswer() depends on this list matching the file.
    _silentMethods.clear();
    if (const auto silent = control.find("silent"); silent != control.end() && silent->is_array())
        for (const Json &method : *silent)
            if (method.is_string()) _silentMethods.push_back(QString::fromStdString(method.get<std::string>()));
    // The rename happens in commit(), so an engine reading at that moment gets either the old or
    // the new content whole.
    QSaveFile file(controlPath);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray::fromStdString(control.dump()));
    file.commit();
}

QList<Json> ControllerFixture::traced(const QString &method) const {
    QList<Json> out;
    QFile file(tracePath);
    // No trace file yet means no requests, not an error.
    if (!file.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty()) continue;
        // Parsing without exceptions turns a half-written last line into a discarded value, which
        // the object check below skips.
        Json j = Json::parse(line.toStdString(), nullptr, false);
        if (j.is_object() && j.value("method", "") == method.toStdString()) out.push_back(j);
    }
    return out;
}

QString ControllerFixture::enginePath() const { return pelko::testing::qTreePath(ENGINE_PATH); }

QStringList ControllerFixture::logLines() const {
    // Lines captured before the controller attached come first, followed by those in the log
    // page's ring.
    QStringList lines = *_logs;
    // Once the controller has attached, the lines go to the log page's list.
    if (const Ring<Log> ring = container->app.logsProvider.value())
        for (const Log &l : ring->list()) lines.push_back(l.payload);
    return lines;
}

bool ControllerFixture::logged(const QString &text) const {
    for (const QString &line : logLines())
        if (line.contains(text)) return true;
    return false;
}

std::optional<QString> ControllerFixture::engineSelection(const QString &group) {
    auto reading = core->readSelectedProxy(group);
    return awaitTask(reading);
}

std::optional<Profile> ControllerFixture::profile(qint64 id) const {
    // Read from the store: the writes before this read are in it, while the
    // cell may still be taking over a query answer from an earlier write.
    auto reading = db->read<QList<Profile>>([](SQLite::Database &c) { return ProfilesDao::all(c); });
    reading.waitForFinished();
    const Result<QList<Profile>> stored = reading.result();
    if (!stored) return std::nullopt;
    return ProfilesExt::getProfile(*stored.data, id);
}

bool ControllerFixture::drive(const std::function<bool()> &done, std::chrono::milliseconds limit) {
    if (!clock) return spinUntil(done, limit);
    // The engine is a real process that answers in real time: while it owes
    // a reply, or its child has not dialled in yet, fake time stands still.
    // Else a busy machine lets the engine's limits (fake) run out before its
    // answers (real) arrive.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The limit is real time even with a fake clock. A round spends up to 50 ms real time and then
    // adds 100 ms fake time, so a fake timeout of 2000 ms needs 20 advances, roughly one real
    // second, if the engine owes nothing.
    while (std::chrono::steady_clock::now() < deadline) {
        if (spinUntil(done, std::chrono::milliseconds(50))) return true;
        if (!engineOwesAnswer()) clock->advance(std::chrono::milliseconds(100));
    }
    // The last advance may have fulfilled the condition just as the limit passed, so it is checked
    // once more.
    return done();
}

bool ControllerFixture::engineOwesAnswer() const {
    // The child has been started but its link is not up, so no request needs to be pending for the
    // clock to stand still.
    if (service->hasOwnChild() && !service->isCompleted()) return true;
    // A silenced request never gets its answer: only its limit, on the fake
    // clock, ends it, so the clock must run past it.
    const QStringList open = service->pendingIds();
    // The method is the part of the id before the first '#': "abc#7" is looked up as "abc". With
    // nothing pending the result is false and the clock may advance; one unsilenced request is
    // enough to hold it.
    return std::any_of(open.cbegin(), open.cend(),
                       [this](const QString &id) { return !_silentMethods.contains(id.section(u'#', 0, 0)); });
}
