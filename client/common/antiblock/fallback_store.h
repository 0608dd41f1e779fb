#pragma once

#include "common/antiblock/fallback_plan.h"

#include <optional>

class PreferencesStore;

// The fallback records in the preferences store: the last plan the gateway
// sent ("gw_fb_config", used for 7 days), the last tier that worked
// ("gw_fb_lastgood") and the last manifest version read ("gw_oss_manifest").
// Every save swallows its own errors.
class FallbackStore {
public:
    explicit FallbackStore(PreferencesStore &prefs) : _prefs(prefs) {}
    void saveConfig(const FallbackConfig &config);
    [[nodiscard]] std::optional<FallbackConfig> loadFreshConfig() const;
    void saveLastGood(const QString &tier);
    void saveOssManifest(qint64 version);

    static constexpr qint64 kMaxAgeMs = 604'800'000;

private:
    PreferencesStore &_prefs;
};
