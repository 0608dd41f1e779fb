#pragma once

#include "common/antiblock/gw_error.h"
#include "common/antiblock/gw_result.h"
#include "common/antiblock/region_access.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AntiblockTransport;
class EndpointPool;
class GatewaySession;
class PreferencesStore;
struct Endpoint;

// The request path of the gateway client. A call takes its signing key and user
// id from the session (or the app secret and 0), encodes its parameters once and
// races one signed try per endpoint address of its type; a try is retried once
// when the gateway refuses its timestamp, and its answer counts only when the
// signature verifies. Two codes concern the whole application and are acted on
// here: a revoked device and a refused region. The region context the answers
// are judged in (network epoch and generation) lives here too.
class GatewayRequestPath {
public:
    // `onRegionInvalidated` is told each time the region context is invalidated.
    GatewayRequestPath(AntiblockTransport &transport, EndpointPool &pool, GatewaySession &session,
                       PreferencesStore &prefs, std::function<void()> onRegionInvalidated = {});

    // One call of `path` on the endpoints of `type` ("sub", "auth", "control"),
    // `fanout` addresses at a time (none: the pool's default). A signed call
    // without a session key fails before anything is sent; otherwise it fails
    // only when no address gave a verified answer.
    QCoro::Task<GwOutcome<GwResult>> call(QString path, bool isSigned, nlohmann::ordered_json params, QString type,
                                          std::optional<int> fanout = std::nullopt);

    // A sign-in, a sign-out or a network change: a new network epoch, the next
    // generation. Answers that belong to the old context count as stale.
    void invalidateRegionContext();
    [[nodiscard]] const QString &networkEpoch() const { return _regionCollector.networkEpoch(); }
    [[nodiscard]] int regionGeneration() const { return _regionGeneration; }
    [[nodiscard]] RegionAccessStore &regionStore() { return _regionStore; }
    // The server's clock minus the local one, learnt from verified answers.
    [[nodiscard]] qint64 clockOffsetMs() const { return _clockOffsetMs; }

    // Called on a revoked device (signed calls only) and on a refused region;
    // what they throw is ignored.
    std::function<void()> deviceRevokedHook;
    std::function<void(const RegionAccessDecision &)> regionUnavailableHook;

private:
    // One try at one address, retried once on a clock-skew answer.
    QCoro::Task<GwOutcome<GwResult>> attempt(Endpoint endpoint, QString ip, QString path, QByteArray key, qint64 uid,
                                             QByteArray body);
    QCoro::Task<GwOutcome<GwResult>> attemptOnce(Endpoint endpoint, QString ip, QString path, QByteArray key,
                                                 qint64 uid, QByteArray body);
    [[nodiscard]] GwResult regionRefused(const GwResult &answer, int generation, const QString &epoch);

    AntiblockTransport &_transport;
    EndpointPool &_pool;
    GatewaySession &_session;
    RegionAccessStore _regionStore;
    RegionSignalCollector _regionCollector;
    std::function<void()> _onRegionInvalidated;
    int _regionGeneration = 0;
    qint64 _clockOffsetMs = 0;
};
