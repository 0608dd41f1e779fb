#pragma once

#include "common/antiblock/endpoint.h"
#include "common/antiblock/gw_result.h"
#include "common/antiblock/transport.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class PreferencesStore;

// Which endpoint and address last carried a successful request of a type.
struct EndpointUsage {
    qint64 id = 0;
    QString provider;
    QString host;
    QString ip;  // unmasked
    friend bool operator==(const EndpointUsage &, const EndpointUsage &) = default;
};

// Hosts and addresses the engine must reach directly, each once, in first-seen order.
struct GatewayRuleSeeds {
    QStringList hosts;
    QStringList ips;
};

// Type name to endpoint list, in insertion order.
using EndpointTable = QList<QPair<QString, QList<Endpoint>>>;

// One try of a request at one endpoint address; a result ends the race.
using GwAttemptFn = std::function<QCoro::Task<GwOutcome<GwResult>>(Endpoint endpoint, QString ip)>;
using GwRacer = std::function<QCoro::Task<GwOutcome<GwResult>>()>;

// The endpoint lists per type ("sub", "auth", "control"), kept in the
// preferences store with the built-in table as fallback, and the racing of a
// request over their addresses.
class EndpointPool {
public:
    EndpointPool(AntiblockTransport &transport, PreferencesStore &prefs);

    void load();
    // Replaces the table with the usable endpoints of `map`; a type error in an
    // endpoint fails the whole update and leaves the table as it was.
    [[nodiscard]] GwOutcome<GwVoid> updateFrom(const nlohmann::ordered_json &map, const QString &listVersion);
    [[nodiscard]] QList<Endpoint> forType(const QString &type) const;
    [[nodiscard]] QHash<QString, EndpointUsage> usage() const { return *_usage; }
    void recordUsage(const QString &type, const Endpoint &endpoint, const QString &ip);
    [[nodiscard]] GatewayRuleSeeds ruleSeeds() const;
    [[nodiscard]] static QStringList buildDirectRules(const GatewayRuleSeeds &seeds);
    QCoro::Task<GwOutcome<int>> seedFromHosts(QStringList hosts, QHash<QString, QStringList> known);
    [[nodiscard]] nlohmann::ordered_json serialize() const;

    // Races the request over the type's endpoint addresses, `fanout` at a time,
    // then over addresses found by DoH; fails only with an unreachable error.
    QCoro::Task<GwOutcome<GwResult>> send(QString type, GwAttemptFn attempt, std::optional<int> fanout = std::nullopt);
    // Starts every racer at once; the first value wins, losers run to their end.
    static QCoro::Task<GwOutcome<GwResult>> raceFirst(QList<GwRacer> racers);

    [[nodiscard]] const QString &listVersion() const { return _listVersion; }
    [[nodiscard]] const QStringList &cfPrefIps() const { return _cfPrefIps; }
    [[nodiscard]] const std::optional<QDateTime> &cfPrefAt() const { return _cfPrefAt; }
    // Installs a CDN address pick and writes it to "gw_cf_pref_ips"; false when
    // only the write failed (cf_optimizer.cpp).
    [[nodiscard]] bool storeCfPref(const QStringList &ips, const QDateTime &at);
    [[nodiscard]] const EndpointTable &table() const { return _table; }
    // Tries still running (losers of a won race included).
    [[nodiscard]] int triesInFlight() const { return *_inFlight; }

    // The built-in table from the build's network targets.
    [[nodiscard]] static EndpointTable builtInTable();

    // Called with every unreachable failure that had attempts; set once by the application.
    static std::function<void(const GwError &)> &unreachableHook();

    int defaultFanout = 4;
    std::chrono::milliseconds raceDeadline{30'000};
    static constexpr int kMaxAttempts = 12;

private:
    [[nodiscard]] static GwOutcome<EndpointTable> parseTable(const nlohmann::ordered_json &map);
    [[nodiscard]] QList<Endpoint> baseListFor(const QString &type) const;

    AntiblockTransport &_transport;
    PreferencesStore &_prefs;
    EndpointTable _table;
    QString _listVersion;
    QStringList _cfPrefIps;
    std::optional<QDateTime> _cfPrefAt;
    std::shared_ptr<QHash<QString, EndpointUsage>> _usage = std::make_shared<QHash<QString, EndpointUsage>>();
    std::shared_ptr<int> _inFlight = std::make_shared<int>(0);
};

// The engine rules that keep gateway traffic off the proxy, for the shared
// client's pool; never fails (an empty list on any error).
[[nodiscard]] QStringList gatewayDirectRules(const EndpointPool &pool);
