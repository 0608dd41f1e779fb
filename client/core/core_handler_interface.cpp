/*
 * Turns typed engine operations into requests and their replies into plain values. An operation
 * packs its arguments as JSON and goes through boolRequest, textRequest or _invoke; _invoke calls
 * the link's invoke at once when a socket is attached, and otherwise waits for one in
 * invokeOnceAttached. One limit covers both the wait for the socket and the wait for the reply.
 * The reply kind named with a request is what lets the readers here take the data as a bool or a
 * string without checking its type again.
 */
#include "core/core_handler_interface.h"

#include "common/clock.h"
#include "common/detached_task.h"
#include "common/future_ext.h"
#include "core/core_log.h"

#include <type_traits>

using namespace std::chrono_literals;

namespace {
// Records travel as a JSON string that holds the record's own JSON text, not as a nested object.
// Plain strings skip this step, since dumping them would put a second pair of quotes around the
// value.
Json textOf(const Json &record) { return Json(pelko::json::dump(record).toStdString()); }
// Turns a throw from the reader into an error result, so that getProxies can log the reason and
// fall back to an empty set.
Result<ProxiesReply> readProxies(Json data) {
    try {
        return Result<ProxiesReply>::success(readProxiesReply(std::move(data)));
    } catch (const std::exception &e) {
        return Result<ProxiesReply>::error(QString::fromUtf8(e.what()));
    }
}
// Needs a reply requested as ReplyKind::text: get throws when the data is not a string.
QString textData(const EngineReply &r) { return QString::fromStdString(r.result.data.get<std::string>()); }
}  // namespace

QCoro::Task<std::optional<EngineReply>> CoreHandlerInterface::_invoke(ActionMethod method, Json data, Limit timeout,
                                                                      ReplyKind kind) {
    // The common case, an attached link, needs no wait, no timer and no
    // coroutine of its own: the request is the link's. The typed operations
    // hand their tasks on the same way, so a request costs the frames of the
    // link and of the one step that reads its reply.
    if (isAttached() && (!timeout || timeout->count() > 0)) return invoke(method, std::move(data), timeout, kind);
    // A limit of zero or less also comes here with a socket attached; it ends without a reply at
    // the check of the remaining time, and nothing is sent.
    return invokeOnceAttached(method, std::move(data), timeout, kind);
}

QCoro::Task<std::optional<EngineReply>> CoreHandlerInterface::invokeOnceAttached(ActionMethod method, Json data,
                                                                                 Limit timeout, ReplyKind kind) {
    // Taken before the wait, so that the time spent waiting for a socket counts against the
    // caller's limit.
    const auto started = Clock::instance().monotonic();
    const auto wait = timeout.value_or(socketWait);
    bool attached = isAttached();
    if (!attached) {
        // False has two causes, a link that is down and a wait that ran out; isDown() tells them
        // apart below, where only the second is logged as an error.
        auto attaching = FutureExt::withTimeout<bool>(waitAttached(), wait, [] { return false; });
        attached = co_await attaching;
    }
    if (!attached && isDown()) {
        // Each caller already falls back to its default; a line per request
        // would only repeat what the end of the socket logged.
        CoreLog::log(QStringLiteral("Invoke pre ") + pelko::enumName(method) +
                         QStringLiteral(": the engine link is down"),
                     LogLevel::debug);
        co_return std::nullopt;
    }
    if (!attached) {
        CoreLog::log(QStringLiteral("Invoke pre ") + pelko::enumName(method) +
                         QStringLiteral(" timeout TimeoutException after ") + QString::number(wait.count()) +
                         QStringLiteral(" ms: no engine socket"),
                     LogLevel::error);
        co_return std::nullopt;
    }
    // Stays empty when the caller gave no limit, which leaves the reply to the link's own limit;
    // the socket wait is then not deducted.
    Limit rest;
    if (timeout) {
        // With a limit of 3 s and a socket that came after 1.2 s, 1.8 s are left for the reply.
        // Nothing is sent once the limit is used up.
        rest = *timeout - (Clock::instance().monotonic() - started);
        if (rest->count() <= 0) co_return std::nullopt;
    }
    co_return co_await invoke(method, std::move(data), rest, kind);
}

QCoro::Task<bool> CoreHandlerInterface::boolRequest(ActionMethod method, Json data) {
    // The boolean kind makes the get<bool> below valid. False stands both for the engine's own
    // false and for no reply, and the caller cannot tell which.
    const auto r = co_await _invoke(method, std::move(data), {}, ReplyKind::boolean);
    co_return r ? r->result.data.get<bool>() : false;
}

// An empty string can be the engine's answer or the sign that no reply came; an operation that
// must tell them apart calls _invoke itself, as schedulerPolicy does.
QCoro::Task<QString> CoreHandlerInterface::textRequest(ActionMethod method, Json data, Limit timeout) {
    const auto r = co_await _invoke(method, std::move(data), timeout, ReplyKind::text);
    co_return r ? textData(*r) : QString();
}

void CoreHandlerInterface::fireAndForget(ActionMethod method) {
    // Still a request with an id that ends by its limit; nobody waits for it.
    runDetached(_invoke(method));
}

// Not a coroutine itself: the parameters are turned into text before the task is made, so the task
// holds that text and no reference to params.
QCoro::Task<bool> CoreHandlerInterface::init(InitParams params) {
    return boolRequest(ActionMethod::initClash, textOf(params.toJson()));
}

QCoro::Task<QString> CoreHandlerInterface::validateConfig(QString path) {
    return textRequest(ActionMethod::validateConfig, Json(path.toStdString()));
}
QCoro::Task<QString> CoreHandlerInterface::updateConfig(UpdateParams params) {
    return textRequest(ActionMethod::updateConfig, textOf(params.toJson()));
}

// Takes a reply of any kind and leaves its reading to toResult. No reply counts as success with an
// empty object, so an error here comes from toResult alone.
QCoro::Task<Result<Json>> CoreHandlerInterface::getConfig(QString path) {
    auto r = co_await _invoke(ActionMethod::getConfig, Json(path.toStdString()));
    if (!r) co_return Result<Json>::success(Json::object());
    co_return ActionResultExt::toResult(std::move(r->result));
}

// No reply and an unreadable reply both give empty data; only the unreadable one is logged here,
// as a warning.
QCoro::Task<ProxiesData> CoreHandlerInterface::getProxies() {
    auto r = co_await _invoke(ActionMethod::getProxies, Json(), {}, ReplyKind::object);
    if (!r) co_return ProxiesData{};
    // The link reads the record where it parses the line; a reply it did not
    // take for one (another method under this request's id) is read here.
    Result<ProxiesReply> read = r->proxies ? std::move(*r->proxies) : readProxies(std::move(r->result.data));
    if (!read || !read.data) {
        CoreLog::log(QStringLiteral("getProxies: reply does not read, using none: ") + read.message, LogLevel::warning);
        co_return ProxiesData{};
    }
    ProxiesReply &reply = *read.data;
    // The shape changes only what is logged, since both shapes end in the same reply.data. The
    // flat line also lists the names.
    if (reply.shape == ProxiesShape::wrapped) {
        CoreLog::log(QStringLiteral("getProxies (wrapped): proxies=") + QString::number(reply.data.proxies.size()) +
                     QStringLiteral(", all=") + QString::number(reply.data.all.size()));
    } else {
        CoreLog::log(QStringLiteral("getProxies (flat): proxies=") + QString::number(reply.data.proxies.size()) +
                     QStringLiteral(", all=") + QString::number(reply.data.all.size()) + QStringLiteral(", allNames=") +
                     pelko::record::text(reply.data.all));
    }
    // The move is spelled out because reply is a reference into read; without it the whole set
    // would be copied.
    co_return std::move(reply.data);
}

// Goes past textRequest so that a missing reply becomes an error instead of an empty text. The 3 s
// include any wait for a socket.
QCoro::Task<Result<QString>> CoreHandlerInterface::schedulerPolicy(Json policy) {
    const auto r = co_await _invoke(ActionMethod::schedulerPolicy, textOf(policy), 3s, ReplyKind::text);
    if (!r) co_return Result<QString>::error(QStringLiteral("schedulerPolicy ACK unavailable"));
    co_return Result<QString>::success(textData(*r));
}

QCoro::Task<QString> CoreHandlerInterface::changeProxy(ChangeProxyParams params) {
    return textRequest(ActionMethod::changeProxy, textOf(params.toJson()));
}
QCoro::Task<QString> CoreHandlerInterface::getTraffic(bool onlyStatisticsProxy, Limit timeout) {
    return textRequest(ActionMethod::getTraffic, Json(onlyStatisticsProxy), timeout);
}
QCoro::Task<QString> CoreHandlerInterface::getTotalTraffic(bool onlyStatisticsProxy, Limit timeout) {
    return textRequest(ActionMethod::getTotalTraffic, Json(onlyStatisticsProxy), timeout);
}

QCoro::Task<QString> CoreHandlerInterface::asyncTestDelay(QString url, QString proxyName) {
    Json d = Json::object();
    d["proxy-name"] = proxyName;
    d["timeout"] = 5000;
    d["test-url"] = url;
    // The 6 s limit leaves one second beyond the 5000 ms given to the engine, so that its own
    // timeout can still be answered. A wait for the socket eats into that: after 2 s of waiting, 4
    // s remain. Keep this limit the larger when changing either.
    return textRequest(ActionMethod::asyncTestDelay, textOf(d), 6s);
}
QCoro::Task<QString> CoreHandlerInterface::asyncProbeData(QString url, QString proxyName) {
    Json d = Json::object();
    d["proxy-name"] = proxyName;
    d["timeout"] = 18000;
    d["test-url"] = url;
    d["min-bytes"] = 16384;
    // Same rule as in asyncTestDelay: 20 s here against 18000 ms in the engine, a margin of 2 s.
    return textRequest(ActionMethod::asyncProbeData, textOf(d), 20s);
}

QCoro::Task<std::string> CoreHandlerInterface::getConnectionsUtf8() {
    auto r = co_await _invoke(ActionMethod::getConnections, Json(), {}, ReplyKind::text);
    if (!r) co_return std::string();
    // get_ref gives the string inside the reply, which is moved out instead of copied; r must
    // therefore stay non-const. The text kind requested above guarantees a string, without which
    // get_ref would throw.
    co_return std::move(r->result.data.get_ref<std::string &>());
}
QCoro::Task<bool> CoreHandlerInterface::closeConnection(QString id) {
    return boolRequest(ActionMethod::closeConnection, Json(id.toStdString()));
}
QCoro::Task<QString> CoreHandlerInterface::getExternalProvider(QString name) {
    return textRequest(ActionMethod::getExternalProvider, Json(name.toStdString()));
}
QCoro::Task<QString> CoreHandlerInterface::updateGeoData(UpdateGeoDataParams params) {
    return textRequest(ActionMethod::updateGeoData, textOf(params.toJson()));
}
QCoro::Task<QString> CoreHandlerInterface::updateExternalProvider(QString name) {
    return textRequest(ActionMethod::updateExternalProvider, Json(name.toStdString()));
}
QCoro::Task<QString> CoreHandlerInterface::sideLoadExternalProvider(QString data, QString name) {
    Json d = Json::object();
    d["providerName"] = name;
    d["data"] = data;
    // The provider's content is a string inside the record, so it is escaped once there and again
    // when the record's text is sent as a string.
    return textRequest(ActionMethod::sideLoadExternalProvider, textOf(d));
}
QCoro::Task<QString> CoreHandlerInterface::setupConfig(SetupParams params) {
    return textRequest(ActionMethod::setupConfig, textOf(params.toJson()));
}
QCoro::Task<QString> CoreHandlerInterface::deleteFile(QString path) {
    return textRequest(ActionMethod::deleteFile, Json(path.toStdString()));
}

// The operations without data, from the list of actions; and each typed line
// of the list has its hand-written operation.
// clang-format off
#define PELKO_ACTION_DEFINE(wire, operation, kind, facade, facadeName) PELKO_ACTION_DEFINE_##kind(wire, operation)
// The return type for each kind must match the one the header's macros declare for it, or the
// definition does not compile.
#define PELKO_ACTION_DEFINE_flag(wire, operation) \
    QCoro::Task<bool> CoreHandlerInterface::operation() { return boolRequest(ActionMethod::wire); }
#define PELKO_ACTION_DEFINE_text(wire, operation) \
    QCoro::Task<QString> CoreHandlerInterface::operation() { return textRequest(ActionMethod::wire); }
#define PELKO_ACTION_DEFINE_fire(wire, operation) \
    void CoreHandlerInterface::operation() { fireAndForget(ActionMethod::wire); }
// Defines nothing and only checks: a typed line whose operation is not declared, or is overloaded,
// already fails to compile in the decltype.
#define PELKO_ACTION_DEFINE_typed(wire, operation) \
    static_assert(std::is_member_function_pointer_v<decltype(&CoreHandlerInterface::operation)>, \
                  #wire " is typed: CoreHandlerInterface needs its operation " #operation);
#define PELKO_ACTION_DEFINE_none(wire, operation)
// One expansion per line of the list, chosen by its kind; a kind without a macro above does not
// compile, so a new kind needs one here and one in the header.
PELKO_ENGINE_ACTIONS(PELKO_ACTION_DEFINE)
#undef PELKO_ACTION_DEFINE_none
#undef PELKO_ACTION_DEFINE_typed
#undef PELKO_ACTION_DEFINE_fire
#undef PELKO_ACTION_DEFINE_text
#undef PELKO_ACTION_DEFINE_flag
#undef PELKO_ACTION_DEFINE
// clang-format on
