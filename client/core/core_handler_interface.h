#pragma once

// The engine link as the rest of the client sees it: the generic request step
// and one typed operation per request. A missing reply (no engine socket in
// time, no reply in time, requests cleared by a shutdown, or a reply of the
// wrong kind) becomes the operation's default.

#include "common/json.h"
#include "core/engine_reply.h"
#include "enum/enums.h"
#include "models/core/action.h"
#include "models/core/params.h"
#include "models/core/proxies_data.h"
#include "common/result.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>
#include <string>

// What kind of reply data an operation can use; a reply of another kind ends
// the request at once with the operation's default.
enum class ReplyKind { any, boolean, text, object };

class CoreHandlerInterface {
public:
    using Limit = std::optional<std::chrono::milliseconds>;
    static constexpr std::chrono::milliseconds socketWait{10'000};

    virtual ~CoreHandlerInterface() = default;

    // The reply line answering the request, or none.
    virtual QCoro::Task<std::optional<EngineReply>> invoke(ActionMethod method, Json data, Limit timeout,
                                                           ReplyKind kind) = 0;
    virtual QCoro::Task<Result<void>> start() = 0;
    virtual QCoro::Task<Result<QString>> preload() = 0;
    virtual QCoro::Task<bool> shutdown(bool isWait) = 0;
    virtual QCoro::Task<bool> destroy() = 0;
    virtual void handleResult(const ActionResult &result) = 0;
    // Resolves once an engine socket is attached; false at once while the
    // link is down, and as soon as it goes down.
    virtual QCoro::Task<bool> waitAttached() = 0;
    // An engine socket is attached and the link is up: waitAttached() would
    // answer true at once.
    [[nodiscard]] virtual bool isAttached() const = 0;
    // No engine is attached and none is on its way: the attached engine's
    // socket ended, or the link was shut down, and no start or engine has
    // come since. Requests made meanwhile fail at once instead of waiting out
    // their limits.
    [[nodiscard]] virtual bool isDown() const = 0;

    // The request step: waits for the engine socket (the caller's limit, or
    // 10 s), then for the reply within what is left of the caller's limit
    // (or 180 s).
    QCoro::Task<std::optional<EngineReply>> _invoke(ActionMethod method, Json data = Json(), Limit timeout = {},
                                                    ReplyKind kind = ReplyKind::any);

    // ---- the operations without data, one per line of enum/engine_actions.h
    // of the kinds flag (false when no reply comes), text ("" when none
    // comes) and fire (sent without waiting) ----
    // clang-format off
#define PELKO_ACTION_OPERATION(wire, operation, kind, facade, facadeName) PELKO_ACTION_OPERATION_##kind(operation)
#define PELKO_ACTION_OPERATION_flag(operation) QCoro::Task<bool> operation();
#define PELKO_ACTION_OPERATION_text(operation) QCoro::Task<QString> operation();
#define PELKO_ACTION_OPERATION_fire(operation) void operation();
#define PELKO_ACTION_OPERATION_typed(operation)
#define PELKO_ACTION_OPERATION_none(operation)
    PELKO_ENGINE_ACTIONS(PELKO_ACTION_OPERATION)
#undef PELKO_ACTION_OPERATION_none
#undef PELKO_ACTION_OPERATION_typed
#undef PELKO_ACTION_OPERATION_fire
#undef PELKO_ACTION_OPERATION_text
#undef PELKO_ACTION_OPERATION_flag
#undef PELKO_ACTION_OPERATION
    // clang-format on

    // ---- the typed operations ----
    QCoro::Task<bool> init(InitParams params);
    QCoro::Task<QString> validateConfig(QString path);
    QCoro::Task<QString> updateConfig(UpdateParams params);
    QCoro::Task<Result<Json>> getConfig(QString path);
    QCoro::Task<ProxiesData> getProxies();
    // Fails with "schedulerPolicy ACK unavailable" when the engine does not answer within 3 s.
    QCoro::Task<Result<QString>> schedulerPolicy(Json policy);
    QCoro::Task<QString> changeProxy(ChangeProxyParams params);
    QCoro::Task<QString> getTraffic(bool onlyStatisticsProxy, Limit timeout = {});
    QCoro::Task<QString> getTotalTraffic(bool onlyStatisticsProxy, Limit timeout = {});
    QCoro::Task<QString> asyncTestDelay(QString url, QString proxyName);
    QCoro::Task<QString> asyncProbeData(QString url, QString proxyName);
    // The getConnections answer as the engine wrote it, UTF-8: a reader that
    // decodes it elsewhere skips two conversions of a megabyte on this thread.
    QCoro::Task<std::string> getConnectionsUtf8();
    QCoro::Task<bool> closeConnection(QString id);
    QCoro::Task<QString> getExternalProvider(QString name);
    QCoro::Task<QString> updateGeoData(UpdateGeoDataParams params);
    QCoro::Task<QString> updateExternalProvider(QString name);
    QCoro::Task<QString> sideLoadExternalProvider(QString data, QString name);
    QCoro::Task<QString> setupConfig(SetupParams params);
    QCoro::Task<QString> deleteFile(QString path);

private:
    QCoro::Task<std::optional<EngineReply>> invokeOnceAttached(ActionMethod method, Json data, Limit timeout,
                                                               ReplyKind kind);
    QCoro::Task<bool> boolRequest(ActionMethod method, Json data = Json());
    QCoro::Task<QString> textRequest(ActionMethod method, Json data = Json(), Limit timeout = {});
    void fireAndForget(ActionMethod method);
};
