#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

// One tier of the fallback plan.
struct FallbackTier {
    QString name;
    bool enabled = true;
    QStringList endpoints;                 // hosts the primary and secondary tiers probe
    QList<QPair<QString, QString>> roles;  // carried and stored only
    int timeoutMs = 10'000;
    int maxAttempts = 3;
    QString kind;                        // carried and stored only
    std::optional<QString> manifest;     // carried and stored only
    std::optional<QString> manifestUrl;  // the emergency manifest

    // None when a value has the wrong type.
    [[nodiscard]] static std::optional<FallbackTier> fromMap(const nlohmann::ordered_json &map, const QString &key);
    [[nodiscard]] nlohmann::ordered_json toMap() const;
    friend bool operator==(const FallbackTier &, const FallbackTier &) = default;
};

// The plan of tiers: which to walk, in which order.
struct FallbackConfig {
    int schemaVersion = 2;
    QStringList activeOrder;
    std::optional<FallbackTier> primary, secondary, lastResort;

    // Schema above 1 and at least one tier.
    [[nodiscard]] bool valid() const;
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    [[nodiscard]] const std::optional<FallbackTier> &tier(const QString &key) const;

    // The plan inside a "/config" answer's data: schema above 1 and a
    // "fallback" object, strictly typed; none otherwise.
    [[nodiscard]] static std::optional<FallbackConfig> tryParseRemote(const nlohmann::ordered_json &data);
    // A "fallback" object with the schema version that goes with it.
    [[nodiscard]] static std::optional<FallbackConfig> fromFallbackMap(const nlohmann::ordered_json &map,
                                                                       int schemaVersion);
    // The plan this build carries: the operator's hosts, then the CDN hosts,
    // then the emergency manifest.
    [[nodiscard]] static FallbackConfig builtIn();
    friend bool operator==(const FallbackConfig &, const FallbackConfig &) = default;
};
