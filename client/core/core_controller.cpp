/*
 * Sends the client's calls to the engine link (CoreService) as requests and turns the replies into
 * records. The methods that decode reply text take an empty reply as a silent engine; text that
 * does not read goes through logBadReply and becomes the method's default. init, setupConfig and
 * shutdown run inside selectionEpoch.replace, and init puts the engine's files in place before it
 * sends its request. The other operations are forwarded with little or no change, the data-less
 * ones being generated at the end from the PELKO_ENGINE_ACTIONS table.
 */
#include "core/core_controller.h"

#include "common/app_path.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/file_ext.h"
#include "common/string_ext.h"
#include "common/task/engine/seeding.h"
#include "common/task/worker.h"
#include "common/task/engine/to_groups_task.h"
#include "common/antiblock/gw_layer.h"
#include "core/connections_reply.h"
#include "core/core_service.h"

#include <QCoreApplication>
#include <QDir>

#include <cmath>
#include <exception>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

void log(const QString &message, LogLevel level = LogLevel::info) { CommonPrint::instance().log(message, level); }

// The engine's answer did not read as the record the caller expects: logged,
// and the caller's default is used instead.
void logBadReply(const char *operation, const QString &error) {
    log(QString::fromLatin1(operation) + u": engine reply does not read, using the default: "_s + error,
        LogLevel::warning);
}

// A reply decoded as JSON; none (with a log line) when it is not JSON.
QCoro::Task<std::optional<Json>> decodeReply(const char *operation, QString reply) {
    QCoro::Task<Result<Json>> decoding = StringExtension::commonToJSON(std::move(reply));
    Result<Json> decoded = co_await std::move(decoding);
    // A success that carries no data is refused as well, so the dereference below has a value to
    // move from.
    if (!decoded || !decoded.data) {
        logBadReply(operation, decoded.message);
        co_return std::nullopt;
    }
    co_return std::move(*decoded.data);
}

// None for an absent or null field. A string comes back without its quotes, any other kind as its
// JSON text: 42 gives "42", true gives "true".
std::optional<QString> textField(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// A JSON number truncated toward zero; -1 when absent or null.
qint64 countField(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return -1;
    // Integers skip the path through double, which holds whole numbers exactly only up to 2^53.
    if (it->is_number_integer()) return it->get<qint64>();
    if (it->is_number()) {
        const double v = it->get<double>();
        // Converting NaN or infinity to an integer is undefined behaviour, so both are refused
        // before the cast.
        if (!std::isfinite(v)) throw pelko::json::JsonError(u"\""_s + QString::fromLatin1(key) + u"\" is not finite"_s);
        // 12.9 gives 12, -0.5 gives 0.
        return qint64(std::trunc(v));
    }
    // A number written as a string, such as "12", is refused too. probeData catches the exception
    // and turns it into its bad-reply result.
    throw pelko::json::JsonError(u"\""_s + QString::fromLatin1(key) + u"\" is not a number"_s);
}

// The result when the reply itself is missing or unreadable: both counts unknown (-1) and the
// layer fixed to core. A failure the engine reports is built in probeData instead, with the layer
// worked out from the reply.
DataProbeResult probeFailure(const QString &code) { return DataProbeResult{false, -1, -1, GwLayer::core, code}; }

}  // namespace

// Prints the same five fields whatever ok says, so an unknown count shows as -1.
QString DataProbeResult::toString() const {
    return u"DataProbeResult(ok: "_s + (ok ? u"true"_s : u"false"_s) + u", bytes: "_s + QString::number(bytes) +
           u", ms: "_s + QString::number(ms) + u", layer: "_s + gwLayerText(layer) + u", errCode: "_s + errCode + u')';
}

CoreController &CoreController::instance() {
    // Built on the first call, and thread-safe as a local static. CoreService::instance() is
    // evaluated first, so the link exists before the controller that refers to it.
    static CoreController controller(CoreService::instance());
    return controller;
}

// Only a reference to the service is kept, so the service must outlive the controller.
CoreController::CoreController(CoreService &service, Options options)
    : _interface(service), _options(std::move(options)) {}

// Worked out at each call, not stored in the constructor, so AppPath is not touched until a path
// is needed.
QString CoreController::homeDir() const {
    return _options.homeDir.isEmpty() ? AppPath::instance().homeDirPath() : _options.homeDir;
}

QString CoreController::assetRoot() const {
    return _options.assetRoot.isEmpty() ? Seeding::defaultAssetRoot() : _options.assetRoot;
}

// ---- lifecycle -----------------------------------------------------------

QCoro::Task<Result<QString>> CoreController::preload() { co_return co_await _interface.preload(); }

// The order is fixed: announce that the old engine state is void, seed the geodata, seed the rule
// lists, send the request, announce readiness. False means either that the geodata could not be
// seeded or that the engine did not accept the request.
QCoro::Task<bool> CoreController::init(int version) {
    // A coroutine lambda's captures live in the closure, not in the coroutine frame, so the
    // closure and the controller behind this must both last until the run ends.
    QCoro::Task<bool> replaced = selectionEpoch.replace<bool>([this, version]() -> QCoro::Task<bool> {
        if (onCoreInvalidate) onCoreInvalidate();
        QCoro::Task<bool> geo = initGeo();
        if (!co_await std::move(geo)) co_return false;
        QCoro::Task<> ruleset = initRuleset();
        co_await std::move(ruleset);
        QCoro::Task<bool> request = _interface.init(InitParams{homeDir(), version});
        const bool accepted = co_await std::move(request);
        // After a failed start only onCoreInvalidate has run, so a listener stays in the
        // invalidated state until a later init is accepted.
        if (accepted && onCoreReady) onCoreReady();
        co_return accepted;
    });
    co_return co_await std::move(replaced);
}

QCoro::Task<bool> CoreController::initGeo() {
    QCoro::Task<Result<int>> seeding = Seeding::seedFilesTask(assetRoot(), homeDir(), Seeding::geoFiles());
    const Result<int> seeded = co_await std::move(seeding);
    if (seeded) co_return true;
    // The engine cannot run without its databases, and a half-seeded home
    // would fail later in ways far harder to read than this line.
    log(u"initGeo seed failed, exiting: "_s + seeded.message, LogLevel::error);
    // A given onFatal replaces the exit entirely. QCoreApplication::exit only tells the event loop
    // to end and then returns, so the false below is still needed to keep init from starting the
    // engine.
    if (_options.onFatal) _options.onFatal(seedingExitCode);
    else QCoreApplication::exit(seedingExitCode);
    co_return false;
}

QCoro::Task<> CoreController::initRuleset() {
    // Rule lists go into a subfolder of the home; the geodata files go into the home itself.
    const QString target = QDir(homeDir()).filePath(u"ruleset"_s);
    QCoro::Task<Result<int>> seeding = Seeding::seedFilesTask(assetRoot(), target, Seeding::rulesetFiles());
    const Result<int> seeded = co_await std::move(seeding);
    if (!seeded) log(u"initRuleset seed failed: "_s + seeded.message, LogLevel::warning);
}

QCoro::Task<bool> CoreController::isInit() { co_return co_await _interface.isInit(); }

bool CoreController::isCompleted() const { return _interface.isCompleted(); }

bool CoreController::stoppedHere() const { return _interface.stoppedHere(); }

QCoro::Task<QString> CoreController::setupConfig(SetupParams params) {
    // The parameters are copied into the closure. As the lambda is not mutable they are const
    // there, so the link is given them without a move.
    QCoro::Task<QString> replaced = selectionEpoch.replace<QString>([this, params]() -> QCoro::Task<QString> {
        log(u"[CORE] setupConfig start"_s);
        QCoro::Task<QString> request = _interface.setupConfig(params);
        const QString message = co_await std::move(request);
        log(u"[CORE] setupConfig done, message: \""_s + message + u'"');
        co_return message;
    });
    co_return co_await std::move(replaced);
}

// Listeners are told before the link is asked to stop. The link's yes or no ends here: the caller
// learns that the attempt is over, not how it went.
QCoro::Task<> CoreController::shutdown(bool isWait) {
    QCoro::Task<bool> replaced = selectionEpoch.replace<bool>([this, isWait]() -> QCoro::Task<bool> {
        if (onCoreInvalidate) onCoreInvalidate();
        QCoro::Task<bool> stopping = _interface.shutdown(isWait);
        co_return co_await std::move(stopping);
    });
    co_await std::move(replaced);
}

// Unlike shutdown, runs outside selectionEpoch and does not call onCoreInvalidate.
QCoro::Task<> CoreController::destroy() { co_await _interface.destroy(); }

// ---- reading the engine ----------------------------------------------------

QCoro::Task<QList<Group>> CoreController::getProxiesGroups(QString defaultTestUrl, DelayMap delayMap,
                                                           SelectedMap selectedMap, ProxiesSortType sortType) {
    ProxiesData proxies = co_await _interface.getProxies();
    // The braces fill the state by position, so this order must match the fields of
    // ComputeGroupsState.
    ComputeGroupsState state{std::move(proxies), sortType, std::move(delayMap), std::move(selectedMap),
                             std::move(defaultTestUrl)};
    // A supplied builder takes the place of toGroupsTask, and its list is returned as it is, with
    // no failure branch.
    if (_options.buildGroups) {
        QCoro::Task<QList<Group>> building = _options.buildGroups(std::move(state));
        co_return co_await std::move(building);
    }
    QCoro::Task<Result<QList<Group>>> building = toGroupsTask(std::move(state));
    Result<QList<Group>> built = co_await std::move(building);
    // A failed build gives an empty list, which the caller can tell from an engine without groups
    // only by the log.
    if (!built || !built.data) {
        log(u"getProxiesGroups: groups not built: "_s + built.message, LogLevel::warning);
        co_return QList<Group>{};
    }
    co_return std::move(*built.data);
}

// Asks the engine afresh at each call. None covers an unknown group, an entry that is no object,
// and a "now" that is absent or not a string; an empty "now" string is still returned as a value.
QCoro::Task<std::optional<QString>> CoreController::readSelectedProxy(QString groupName) {
    const ProxiesData proxies = co_await _interface.getProxies();
    const auto it = proxies.proxies.constFind(groupName);
    if (it == proxies.proxies.constEnd() || !it->is_object()) co_return std::nullopt;
    const auto now = it->find("now");
    if (now == it->end() || !now->is_string()) co_return std::nullopt;
    co_return QString::fromStdString(now->get<std::string>());
}

QCoro::Task<Result<Json>> CoreController::getConfig(qint64 profileId) {
    const QString path = AppPath::instance().getProfilePath(QString::number(profileId));
    Result<Json> read = co_await _interface.getConfig(path);
    if (!read) co_return Result<Json>::error(read.message);
    // Moved, not copied: a subscription's map runs to megabytes.
    Json out = Json::object();
    // Three cases: an object is taken over, null or no data silently leaves the empty object, and
    // any other kind leaves it empty with a log line.
    if (read.data && read.data->is_object()) {
        out = std::move(*read.data);
    } else if (read.data && !read.data->is_null()) {
        // An answer that is not a map has nothing to read; the caller gets an
        // empty configuration, as for a silent engine.
        logBadReply("getConfig", u"not an object but "_s + pelko::json::kindName(*read.data));
    }
    // Renames "rule" to "rules": {"port":1,"rule":["a"]} becomes {"port":1,"rules":["a"]}, and {}
    // becomes {"rules":null}. The key "rules" is therefore present in every success, and one
    // already in the answer is overwritten.
    const auto rule = out.find("rule");
    // The value is moved out before the erase, which destroys the element and invalidates the
    // iterator.
    Json rules = rule != out.end() ? std::move(*rule) : Json();
    out.erase("rule");
    out["rules"] = std::move(rules);
    co_return Result<Json>::success(std::move(out));
}

QCoro::Task<QString> CoreController::validateConfigWithData(QString data) {
    QCoro::Task<Result<QString>> writing = FileExt::writeScratchAsync(data.toUtf8());
    const Result<QString> written = co_await std::move(writing);
    // Nothing could be checked: that is a complaint, never a pass.
    if (!written) co_return written.message;
    const QString path = *written;
    QCoro::Task<QString> request = _interface.validateConfig(path);
    const QString message = co_await std::move(request);
    // Removed only after the answer has come, since the engine is given the path and not the text.
    // A failed removal is logged and leaves the verdict as it is.
    if (auto removed = FileSystemEntityExt::safeDelete(path); !removed)
        log(u"validateConfigWithData: temporary file not removed: "_s + removed.message, LogLevel::warning);
    co_return message;
}

QCoro::Task<Delay> CoreController::getDelay(QString url, QString proxyName) {
    const QString reply = co_await _interface.asyncTestDelay(url, proxyName);
    // Both failures carry no delay value; the code tells them apart, core_silent for no reply and
    // bad_core_reply for one that does not read.
    Delay silent{proxyName, url, std::nullopt, u"core"_s, u"core_silent"_s};
    if (reply.isEmpty()) co_return silent;
    const auto json = co_await decodeReply("getDelay", reply);
    // When the text was no JSON, decodeReply has already logged it, so this falls through to the
    // bad-reply result without a second line.
    if (json) {
        auto decoded = pelko::json::decode<Delay>(*json);
        if (decoded.value) co_return std::move(*decoded.value);
        logBadReply("getDelay", decoded.error);
    }
    co_return Delay{proxyName, url, std::nullopt, u"core"_s, u"bad_core_reply"_s};
}

QCoro::Task<DataProbeResult> CoreController::probeData(QString url, QString proxyName) {
    const QString reply = co_await _interface.asyncProbeData(url, proxyName);
    if (reply.isEmpty()) co_return probeFailure(u"core_silent"_s);
    const auto parsed = pelko::json::parse(reply);
    if (!parsed.value || !parsed.value->is_object()) {
        logBadReply("probeData", parsed.value ? u"not an object"_s : parsed.error);
        co_return probeFailure(u"bad_core_reply"_s);
    }
    const Json &j = *parsed.value;
    try {
        const auto ok = j.find("ok");
        DataProbeResult r;
        // Only a JSON true counts as success; 1, "true" or an absent field makes the probe a
        // failed one.
        r.ok = ok != j.end() && ok->is_boolean() && ok->get<bool>();
        r.bytes = countField(j, "bytes");
        r.ms = countField(j, "ms");
        if (!r.ok) {
            const auto err = textField(j, "err");
            // Needs r.bytes already set, because the layer is judged from the byte count as well
            // as from the error and the phase.
            r.layer = gwLayerFromCore(err, textField(j, "phase"), r.bytes);
            r.errCode = gwErrCodeFromCore(err, u"probe_failed"_s);
        }
        // For a successful probe the layer and code keep the record's defaults, and any "err" in
        // the reply is not looked at.
        co_return r;
    } catch (const std::exception &e) {
        // Reached by the exceptions countField throws, so a malformed number ends as a result and
        // does not leave the coroutine.
        logBadReply("probeData", QString::fromUtf8(e.what()));
        co_return probeFailure(u"bad_core_reply"_s);
    }
}

namespace {
// Shared by both traffic readers. The operation name is held as a bare pointer across the wait, so
// it must be a string literal or live as long.
QCoro::Task<Traffic> readTraffic(const char *operation, QString reply) {
    if (reply.isEmpty()) co_return Traffic{};
    const auto json = co_await decodeReply(operation, reply);
    if (!json) co_return Traffic{};
    auto decoded = pelko::json::decode<Traffic>(*json);
    if (!decoded.value) {
        logBadReply(operation, decoded.error);
        co_return Traffic{};
    }
    co_return std::move(*decoded.value);
}
}  // namespace

QCoro::Task<Traffic> CoreController::getTraffic(bool onlyStatisticsProxy,
                                                std::optional<std::chrono::milliseconds> limit) {
    QString reply = co_await _interface.getTraffic(onlyStatisticsProxy, limit);
    co_return co_await readTraffic("getTraffic", std::move(reply));
}

QCoro::Task<Traffic> CoreController::getTotalTraffic(bool onlyStatisticsProxy,
                                                     std::optional<std::chrono::milliseconds> limit) {
    QString reply = co_await _interface.getTotalTraffic(onlyStatisticsProxy, limit);
    co_return co_await readTraffic("getTotalTraffic", std::move(reply));
}

// Read in a worker from the answer's text to the records, which come back
// moved: the connections page asks for megabytes of them every second.
QCoro::Task<QList<TrackerInfo>> CoreController::getConnections() {
    std::string reply = co_await _interface.getConnectionsUtf8();
    if (reply.empty()) co_return QList<TrackerInfo>{};
    // The text moves into the closure because read() takes only a view of it, and the bytes must
    // stay alive while the worker runs.
    auto reading = pelko::task::runInWorker([reply = std::move(reply)] { return ConnectionsReply::read(reply); });
    auto read = co_await std::move(reading);
    if (!read.value) {
        logBadReply("getConnections", read.error);
        co_return QList<TrackerInfo>{};
    }
    co_return std::move(*read.value);
}

QCoro::Task<std::string> CoreController::getConnectionsText() { co_return co_await _interface.getConnectionsUtf8(); }

QCoro::Task<QList<ExternalProvider>> CoreController::getExternalProviders() {
    QString reply = co_await _interface.getExternalProviders();
    // Silence and an unreadable reply both give an empty list, the same as an engine with no
    // providers; only the unreadable one is logged.
    if (reply.isEmpty()) co_return QList<ExternalProvider>{};
    const auto json = co_await decodeReply("getExternalProviders", std::move(reply));
    if (!json) co_return QList<ExternalProvider>{};
    auto decoded = pelko::json::decode<QList<ExternalProvider>>(*json);
    if (!decoded.value) {
        logBadReply("getExternalProviders", decoded.error);
        co_return QList<ExternalProvider>{};
    }
    co_return std::move(*decoded.value);
}

QCoro::Task<std::optional<ExternalProvider>> CoreController::getExternalProvider(QString name) {
    QString reply = co_await _interface.getExternalProvider(name);
    if (reply.isEmpty()) co_return std::nullopt;
    const auto json = co_await decodeReply("getExternalProvider", std::move(reply));
    if (!json) co_return std::nullopt;
    auto decoded = pelko::json::decode<ExternalProvider>(*json);
    if (!decoded.value) {
        logBadReply("getExternalProvider", decoded.error);
        co_return std::nullopt;
    }
    co_return std::move(*decoded.value);
}

QCoro::Task<qint64> CoreController::getMemory() {
    const QString reply = co_await _interface.getMemory();
    if (reply.isEmpty()) co_return 0;
    bool ok = false;
    // Surrounding blanks are accepted, so " 1024\n" gives 1024. "12 MB", "1.5" and a number too
    // large for 64 bits clear ok and end as 0 with a log line.
    const qint64 value = reply.trimmed().toLongLong(&ok);
    if (!ok) {
        logBadReply("getMemory", u"not a decimal integer"_s);
        co_return 0;
    }
    co_return value;
}

// ---- passed through ------------------------------------------------------------

QCoro::Task<QString> CoreController::validateConfig(QString path) {
    co_return co_await _interface.validateConfig(path);
}
QCoro::Task<QString> CoreController::updateConfig(UpdateParams params) {
    co_return co_await _interface.updateConfig(std::move(params));
}
QCoro::Task<QString> CoreController::changeProxy(ChangeProxyParams params) {
    co_return co_await _interface.changeProxy(std::move(params));
}
QCoro::Task<Result<QString>> CoreController::schedulerPolicy(Json policy) {
    co_return co_await _interface.schedulerPolicy(std::move(policy));
}
QCoro::Task<QString> CoreController::updateGeoData(UpdateGeoDataParams params) {
    co_return co_await _interface.updateGeoData(std::move(params));
}
QCoro::Task<QString> CoreController::updateExternalProvider(QString name) {
    co_return co_await _interface.updateExternalProvider(name);
}
QCoro::Task<QString> CoreController::sideLoadExternalProvider(QString name, QString data) {
    // The link takes the data first and the name second, the reverse of this method. Both are
    // QString, so the compiler would not notice a swap.
    co_return co_await _interface.sideLoadExternalProvider(data, name);
}
QCoro::Task<QString> CoreController::deleteFile(QString path) { co_return co_await _interface.deleteFile(path); }
// The task runs on its own and its reply goes to no one, so the caller does not learn whether the
// connection was closed.
void CoreController::closeConnection(QString id) { runDetached(_interface.closeConnection(id)); }

// clang-format off
#define PELKO_FACADE_DEFINE(wire, operation, kind, facade, name) PELKO_FACADE_DEFINE_##facade(kind, operation, name)
// Expands to nothing: a row marked own gets no generated method.
#define PELKO_FACADE_DEFINE_own(kind, operation, name)
// Hands the engine's reply on; the row's kind picks the return type through PELKO_FACADE_REPLY_.
#define PELKO_FACADE_DEFINE_same(kind, operation, name) \
    PELKO_FACADE_REPLY_##kind CoreController::name() { co_return co_await _interface.operation(); }
// Waits for the reply but drops its value.
#define PELKO_FACADE_DEFINE_wait(kind, operation, name) \
    QCoro::Task<> CoreController::name() { co_await _interface.operation(); }
// Returns at once while the request's task goes on detached.
#define PELKO_FACADE_DEFINE_detach(kind, operation, name) \
    void CoreController::name() { runDetached(_interface.operation()); }
// A waited-for reply dropped here would still be a request in flight nobody
// ends: only the link's fire operations may be sent this way.
#define PELKO_FACADE_DEFINE_fire(kind, operation, name) \
    void CoreController::name() { \
        static_assert(std::is_void_v<decltype(_interface.operation())>, #name " is fire: its operation must be fire"); \
        _interface.operation(); \
    }
// Only flag and text have a reply type; a row marked same with another kind does not compile.
#define PELKO_FACADE_REPLY_flag QCoro::Task<bool>
#define PELKO_FACADE_REPLY_text QCoro::Task<QString>
// For example, a row with operation op, kind flag, facade same and name n becomes
// QCoro::Task<bool> CoreController::n(), which awaits _interface.op(). The header expands the same
// table into the declarations, so a new facade value needs a macro in both places.
PELKO_ENGINE_ACTIONS(PELKO_FACADE_DEFINE)
#undef PELKO_FACADE_REPLY_text
#undef PELKO_FACADE_REPLY_flag
#undef PELKO_FACADE_DEFINE_fire
#undef PELKO_FACADE_DEFINE_detach
#undef PELKO_FACADE_DEFINE_wait
#undef PELKO_FACADE_DEFINE_same
#undef PELKO_FACADE_DEFINE_own
#undef PELKO_FACADE_DEFINE
// clang-format on
