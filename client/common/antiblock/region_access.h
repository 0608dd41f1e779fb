#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

class PreferencesStore;

// The gateway's verdict on the user's region.
struct RegionAccessDecision {
    QString verdict;          // "allow", "deny", "unknown"
    QString observedCountry;  // two upper-case letters or empty
    QString source = QStringLiteral("unknown");
    QString riskLevel = QStringLiteral("low");
    QStringList evidence;
    QString policyVersion;
    qint64 checkedAtMs = 0;
    qint64 recheckAfterS = 300;

    [[nodiscard]] bool denied() const { return verdict == u"deny"; }
    [[nodiscard]] static std::optional<RegionAccessDecision> tryParse(const nlohmann::ordered_json &value);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    friend bool operator==(const RegionAccessDecision &, const RegionAccessDecision &) = default;
};

// The latest decision, kept under "gw_region_access_v1" with the network epoch
// it was taken in; valid only for that epoch and until its recheck time.
class RegionAccessStore {
public:
    explicit RegionAccessStore(PreferencesStore &prefs) : _prefs(prefs) {}
    [[nodiscard]] std::optional<RegionAccessDecision> load(const QString &epoch) const;
    bool save(const QString &epoch, const RegionAccessDecision &decision);

private:
    PreferencesStore &_prefs;
};

// Holds the current network epoch: 18 secure random bytes, base64url without padding.
class RegionSignalCollector {
public:
    RegionSignalCollector() : _epoch(newEpoch()) {}
    [[nodiscard]] const QString &networkEpoch() const { return _epoch; }
    QString rotateNetworkEpoch() { return _epoch = newEpoch(); }
    [[nodiscard]] static QString newEpoch();
    // The "region_signals" map of the "/config" request (region_signals.cpp).
    [[nodiscard]] QCoro::Task<nlohmann::ordered_json> collect() const;

private:
    QString _epoch;
};
