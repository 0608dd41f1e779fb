/*
 * Keeps the fallback records as JSON text in the preferences store, each wrapped in an object with
 * its time of writing. Each kind of record has one fixed key, so a save takes the place of the one
 * before. Just the plan is read back here; it is rebuilt and validated on every load, so damaged
 * or outdated text ends as no plan instead of an error.
 */
#include "common/antiblock/fallback_store.h"

#include "common/caught.h"
#include "common/clock.h"
#include "common/json.h"
#include "platform/preferences_store.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

qint64 nowMs() { return Clock::instance().now().toMSecsSinceEpoch(); }

}  // namespace

void FallbackStore::saveConfig(const FallbackConfig &config) {
    try {
        const nlohmann::ordered_json j{{"cfg", config.toJson()}, {"at", nowMs()}};
        (void)_prefs.setString(u"gw_fb_config"_s, QString::fromStdString(j.dump()));
    } catch (...) {
        logCaught(u"[GW] fallback config not stored"_s);
    }
}

std::optional<FallbackConfig> FallbackStore::loadFreshConfig() const {
    try {
        const auto text = _prefs.getString(u"gw_fb_config"_s);
        if (!text || text->isEmpty()) return std::nullopt;
        const auto j = pelko::json::parseOrDiscarded(text->toUtf8());
        if (!j.is_object()) return std::nullopt;
        // Age is tested just for an integer "at", and an age of exactly 604,800,000 ms still
        // passes.
        if (const auto at = j.find("at");
            at != j.end() && at->is_number_integer() && nowMs() - at->get<qint64>() > kMaxAgeMs)
            return std::nullopt;
        const auto cfg = j.find("cfg");
        if (cfg == j.end() || !cfg->is_object()) return std::nullopt;
        int schema = 1;
        // A missing or null version stays 1, which valid() refuses. A fraction is cut, so 2.9
        // becomes 2. A value such as 3e9 falls back to 1, because converting a double outside the
        // range of int is undefined.
        if (const auto s = cfg->find("schema_version"); s != cfg->end() && !s->is_null()) {
            if (!s->is_number()) return std::nullopt;
            const double d = s->get<double>();
            schema = std::isfinite(d) && std::fabs(d) < 2e9 ? int(std::trunc(d)) : 1;
        }
        auto config = FallbackConfig::fromFallbackMap(*cfg, schema);
        if (!config || !config->valid()) return std::nullopt;
        return config;
    } catch (...) {
        logCaught(u"[GW] stored fallback config unreadable"_s);
        return std::nullopt;
    }
}

void FallbackStore::saveLastGood(const QString &tier) {
    try {
        const nlohmann::ordered_json j{{"tier", tier.toStdString()}, {"at", nowMs()}};
        (void)_prefs.setString(u"gw_fb_lastgood"_s, QString::fromStdString(j.dump()));
    } catch (...) {
        logCaught(u"[GW] last good tier not stored"_s);
    }
}

void FallbackStore::saveOssManifest(qint64 version) {
    try {
        const nlohmann::ordered_json j{{"version", version}, {"at", nowMs()}};
        (void)_prefs.setString(u"gw_oss_manifest"_s, QString::fromStdString(j.dump()));
    } catch (...) {
        logCaught(u"[GW] manifest version not stored"_s);
    }
}
