// The set-up of the engine from the current profile: the final configuration
// is built, written to "config.yaml" as the UTF-8 bytes of its YAML text
// (beside the file, then renamed over it) and sent to the engine, which reads
// the file itself. The digest the scheduler binds to is taken over those very
// bytes, so it matches the engine's digest of what it parsed.

#include "common/app_path.h"
#include "common/caught.h"
#include "common/common_print.h"
#include "common/file_ext.h"
#include "common/string_ext.h"
#include "common/task/engine/make_real_profile_task.h"
#include "common/task/freed_in_worker.h"
#include "common/task/worker.h"
#include "common/yaml/yaml.h"
#include "controller/app_controller.h"
#include "controller/controller_shared.h"
#include "controller/core_controller_ext.h"
#include "controller/setup_controller_ext.h"
#include "controller/state_controller_ext.h"
#include "core/core_controller.h"
#include "manager/scheduler/scheduler_identity.h"
#include "manager/scheduler/scheduler_text.h"
#include "models/clash_config/tun_ext.h"
#include "models/script.h"
#include "providers/state_container.h"
#include "state/global_state.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>

using namespace Qt::StringLiterals;

namespace SetupControllerExt {

namespace {

void log(const QString &line, LogLevel level = LogLevel::info) { CommonPrint::instance().log(line, level); }

QString boolText(bool v) { return v ? u"true"_s : u"false"_s; }

[[noreturn]] void fail(const QString &message) { throw std::runtime_error(message.toStdString()); }

// The apply waits on workers and files as well as on the engine: when the
// controller went meanwhile (an exit, an engine restart that outlived it),
// the apply ends there as failed, before it touches the controller again.
void stopIfGone(const Lifetime::Token &life) {
    if (life.ended()) fail(u"the apply's controller has gone"_s);
}

QString countOf(const Json &config, const char *key) {
    const auto it = config.find(key);
    if (it == config.end() || it->is_null()) return u"null"_s;
    return QString::number(it->is_array() || it->is_object() ? qsizetype(it->size()) : 0);
}

QString keysOf(const Json &config) {
    QStringList keys;
    for (const auto &item : config.items()) keys.push_back(QString::fromStdString(item.key()));
    return u'[' + keys.join(u", "_s) + u']';
}

// The gateway's direct rules first, but none the profile holds already, then
// the profile's own, moved: a subscription's rules run to tens of thousands.
int injectDirectRules(Json &config, const QStringList &direct) {
    if (direct.isEmpty()) return 0;
    Json existing = Json::array();
    if (const auto it = config.find("rules"); it != config.end() && it->is_array()) existing = std::move(*it);
    std::unordered_set<std::string> wanted;
    for (const QString &rule : direct) wanted.insert(rule.toStdString());
    std::unordered_set<std::string> present;
    for (const Json &rule : existing)
        if (rule.is_string() && wanted.contains(rule.get_ref<const std::string &>()))
            present.insert(rule.get<std::string>());
    Json rules = Json::array();
    rules.get_ref<Json::array_t &>().reserve(size_t(direct.size()) + existing.size());
    for (const QString &rule : direct)
        if (std::string text = rule.toStdString(); !present.contains(text)) rules.push_back(std::move(text));
    for (Json &rule : existing) rules.push_back(std::move(rule));
    config["rules"] = std::move(rules);
    return int(direct.size());
}

struct Encoded {
    QByteArray bytes;
    QString sha256;  // of `bytes`, hexadecimal
};

// Encoded and hashed in one worker, while the bytes are fresh in its cache.
QCoro::Task<Encoded> encodeConfig(std::shared_ptr<const Json> config) {
    auto encoding = pelko::task::runInWorker([config = std::move(config)]() -> Result<Encoded> {
        Result<QByteArray> yaml = Yaml::instance().encodeUtf8(*config);
        if (!yaml) return Result<Encoded>::error(yaml.message);
        QString digest = scheduler::sha256Hex(*yaml.data);
        return Result<Encoded>::success(Encoded{std::move(*yaml.data), std::move(digest)});
    });
    Result<Encoded> encoded = co_await std::move(encoding);
    if (!encoded) fail(u"setupConfig: configuration not encoded: "_s + encoded.message);
    co_return std::move(*encoded.data);
}

QCoro::Task<std::optional<QString>> readScript(Script script) {
    auto reading = pelko::task::runInWorker([script] { return ScriptExt::content(script); });
    const Result<std::optional<QString>> content = co_await std::move(reading);
    if (!content) fail(u"script not read: "_s + content.message);
    co_return *content.data;
}

QCoro::Task<SetupState> currentSetupState(AppController &c, std::optional<qint64> id) {
    auto member = c.ref().setup.setupStateProvider.watch(id);
    QCoro::Task<Result<SetupState>> reading = member->next(c.options().setupStateLimit);
    const Result<SetupState> state = co_await std::move(reading);
    if (!state) fail(u"set-up state not read: "_s + state.message);
    co_return *state.data;
}

// The identity manifest of the profile's subscription on its way through an
// apply: read beside the engine's getConfig, then the bound proxies' entries
// of the engine's answer, copied before anything can change them.
struct IdentityCapture {
    QCoro::Task<std::optional<SchedulerIdentityManifest>> reading;
    std::optional<SchedulerIdentityManifest> manifest;
    std::optional<SchedulerBoundDefinitions> bound;
};

// `answer` is the engine's getConfig answer, unchanged until this ends.
QCoro::Task<> captureBoundDefinitions(IdentityCapture &identity, const Json &answer) {
    QCoro::Task<std::optional<SchedulerIdentityManifest>> reading = std::move(identity.reading);
    identity.manifest = co_await std::move(reading);
    if (!identity.manifest) co_return;
    const SchedulerIdentityManifest *manifest = &*identity.manifest;
    const Json *subscription = &answer;
    // A few thousand small entries out of the whole answer: off the UI thread.
    QCoro::Task<std::optional<SchedulerBoundDefinitions>> copying =
        pelko::task::runInWorker([manifest, subscription] { return manifest->boundDefinitions(*subscription); });
    identity.bound = co_await std::move(copying);
}

QCoro::Task<std::optional<SchedulerIdentityManifest>> keepUnchanged(IdentityCapture identity,
                                                                    std::shared_ptr<const Json> applied) {
    if (!identity.manifest || !identity.bound) {
        pelko::task::releaseInWorker(std::move(applied));
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<SchedulerIdentityManifest>> comparing = SchedulerIdentityManifest::keptInWorker(
        std::move(*identity.manifest), std::move(*identity.bound), std::move(applied));
    co_return co_await std::move(comparing);
}

// getProfile, and with `identity` the capture of the manifest's bound proxies
// from the engine's answer.
QCoro::Task<Json> buildConfig(AppController &c, ClashConfig patch, SetupState state, IdentityCapture *identity);

}  // namespace

QCoro::Task<> _setupConfig(AppController &c) {
    const Lifetime::Token life = c.lifetime();
    StateContainer &s = c.ref();
    std::optional<Profile> profile = c.currentProfile();
    const std::optional<qint64> id = s.config.currentProfileIdProvider.value();
    log(u"setup ===> profileId: "_s + (id ? QString::number(*id) : u"null"_s) + u", profile: "_s +
        (profile ? profile->label : u"null"_s));

    if (profile) {
        QCoro::Task<Result<std::optional<Profile>>> checking =
            ProfileExtension::checkAndUpdateAndCopy(*profile, c.options().profileFiles);
        const Result<std::optional<Profile>> checked = co_await std::move(checking);
        stopIfGone(life);
        if (!checked) fail(checked.message);
        if (*checked.data) {
            profile = **checked.data;
            s.profiles.put(*profile);
        }
    }

    const ClashConfig patch = s.config.patchClashConfigProvider.value();
    QCoro::Task<Result<bool>> asking = CoreControllerExt::_requestAdmin(c, patch.tun.enable);
    const Result<bool> admin = co_await std::move(asking);
    stopIfGone(life);
    // The engine was restarted, and that restart has applied the profile.
    if (admin.isError()) co_return;

    const bool realTun = s.app.realTunEnableProvider.value();
    log(u"setupConfig: patchConfig.tun.enable="_s + boolText(patch.tun.enable) + u", realTunEnable="_s +
        boolText(realTun));
    ClashConfig effective = patch;
    effective.tun.enable = realTun;

    QCoro::Task<SetupState> stating = currentSetupState(c, id);
    const SetupState state = co_await std::move(stating);
    stopIfGone(life);
    c.global().lastAppliedSetupState = state;

    const qint64 generation = c.shared().schedulerIdentity.beginApply();
    c.refreshSchedulerRuntime();
    std::optional<QString> subscriptionPath;
    if (state.profileId) subscriptionPath = AppPath::instance().getProfilePath(QString::number(*state.profileId));
    // Up to 8 MiB to read and hash: a worker does it while the engine parses
    // the same file for getConfig.
    IdentityCapture identity;
    identity.reading = pelko::task::runInWorker([subscriptionPath] { return readSchedulerManifest(subscriptionPath); });

    QCoro::Task<Json> building = buildConfig(c, effective, state, &identity);
    Json config = co_await std::move(building);
    stopIfGone(life);
    // The manifest binds only proxies that reached the engine unchanged. Its
    // worker starts now, beside the encoding and the engine's set-up, and
    // reads the same configuration: shared by the two workers, never copied,
    // and freed by whichever ends last, off the UI thread.
    auto applied = std::make_shared<const Json>(std::move(config));
    QCoro::Task<std::optional<SchedulerIdentityManifest>> binding = keepUnchanged(std::move(identity), applied);

    QCoro::Task<Encoded> encoding = encodeConfig(std::move(applied));
    Encoded encoded = co_await std::move(encoding);
    const QString path = AppPath::instance().configFilePath();
    log(u"setupConfig writing config to: "_s + path + u", yaml bytes: "_s + QString::number(encoded.bytes.size()));
    QCoro::Task<Result<void>> writing = FileExt::safeWriteAsBytesAsync(path, std::move(encoded.bytes));
    const Result<void> written = co_await std::move(writing);
    stopIfGone(life);
    if (written.isError()) fail(u"setupConfig: config.yaml not written: "_s + written.message);

    QCoro::Task<QString> sending = c.core().setupConfig(StateControllerExt::setupParams(c));
    const QString message = co_await std::move(sending);
    stopIfGone(life);
    log(u"setupConfig result message: \""_s + message + u'"');
    if (!message.isEmpty()) fail(message);

    const std::optional<SchedulerIdentityManifest> manifest = co_await std::move(binding);
    stopIfGone(life);
    c.shared().schedulerIdentity.commit(generation, manifest, encoded.sha256);
    c.refreshSchedulerRuntime();
    addCheckIp(c);
}

namespace {

QCoro::Task<Json> buildConfig(AppController &c, ClashConfig patch, SetupState state, IdentityCapture *identity) {
    if (!state.profileId) co_return Json::object();
    const Lifetime::Token life = c.lifetime();
    StateContainer &s = c.ref();
    const auto &info = c.global().packageInfo();
    const QString ua = PackageInfoExtension::ua(info ? info->version : QString());
    const NetworkProps network = s.config.networkSettingProvider.value();
    const bool overrideDns = s.config.overrideDnsProvider.value();

    QCoro::Task<Result<Json>> reading = c.core().getConfig(*state.profileId);
    Result<Json> raw = co_await std::move(reading);
    stopIfGone(life);
    if (!raw) fail(raw.message);
    Json config = std::move(*raw.data);
    if (identity != nullptr) {
        QCoro::Task<> capturing = captureBoundDefinitions(*identity, config);
        co_await std::move(capturing);
        stopIfGone(life);
    }
    log(u"getConfig keys: "_s + keysOf(config) + u", proxies count: "_s + countOf(config, "proxies") +
        u", proxy-groups count: "_s + countOf(config, "proxy-groups"));

    const QStringList direct = c.options().gatewayDirectRules ? c.options().gatewayDirectRules() : QStringList();
    if (!direct.isEmpty()) {
        const int injected = injectDirectRules(config, direct);
        log(u"getProfile: injected "_s + QString::number(injected) + u" gateway DIRECT rules"_s);
    }

    std::optional<QString> script;
    QList<Rule> addedRules;
    if (state.overwriteType == OverwriteType::script) {
        if (state.script) {
            QCoro::Task<std::optional<QString>> scriptReading = readScript(*state.script);
            script = co_await std::move(scriptReading);
            stopIfGone(life);
        }
    } else {
        addedRules = state.addedRules;
    }

    ClashConfig realPatch = patch;
    realPatch.tun = TunExt::getRealTun(patch.tun, network.routeMode);

    if (script && !script->isEmpty()) {
        QCoro::Task<Json> evaluating = c.global().handleEvaluate(*script, std::move(config));
        config = co_await std::move(evaluating);
        stopIfGone(life);
    }

    MakeRealProfileState input;
    input.profilesPath = AppPath::instance().profilesPath();
    input.profileId = *state.profileId;
    input.rawConfig = std::move(config);
    input.realPatchConfig = std::move(realPatch);
    input.overrideDns = overrideDns;
    input.appendSystemDns = network.appendSystemDns;
    input.addedRules = std::move(addedRules);
    input.defaultUA = ua;
    QCoro::Task<Result<Json>> building = makeRealProfileTask(std::move(input));
    Result<Json> built = co_await std::move(building);
    if (!built) fail(built.message);
    co_return std::move(*built.data);
}

}  // namespace

QCoro::Task<Json> getProfile(AppController &c, ClashConfig patch, SetupState state) {
    QCoro::Task<Json> building = buildConfig(c, std::move(patch), std::move(state), nullptr);
    co_return co_await std::move(building);
}

QCoro::Task<Json> getProfileWithId(AppController &c, qint64 profileId) {
    std::exception_ptr failure;
    try {
        QCoro::Task<SetupState> stating = currentSetupState(c, profileId);
        const SetupState state = co_await std::move(stating);
        QCoro::Task<Json> building = getProfile(c, c.ref().config.patchClashConfigProvider.value(), state);
        co_return co_await std::move(building);
    } catch (...) {
        failure = std::current_exception();
    }
    const QString error = exceptionMessage(failure);
    log(u"getProfileWithId failed: "_s + error, LogLevel::warning);
    c.global().showNotifier(error);
    co_return Json::object();
}

}  // namespace SetupControllerExt
