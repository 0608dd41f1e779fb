/*
 * Tries the tiers of a fallback plan one after another until a probe reaches one, and separately
 * keeps the last outcome for the heartbeat. run() does not record its outcome itself; that takes a
 * call to FallbackTelemetry::record().
 */
#include "common/antiblock/fallback_controller.h"

#include "common/antiblock/log.h"
#include "common/caught.h"

using namespace Qt::StringLiterals;

// The coroutine reads `_config` through the controller between probes, so the controller must live
// until the walk ends.
QCoro::Task<FallbackOutcome> FallbackController::run(FallbackProbe probe) const {
    FallbackOutcome outcome;
    for (const QString &key : _config.activeOrder) {
        const auto &tier = _config.tier(key);
        if (!tier || !tier->enabled) {
            gwLog(u"fallback: skip tier "_s + key + u" (missing/disabled)"_s);
            continue;
        }
        // A limit below 1 means the default: 0 gives 3 attempts, or 1 for "last_resort".
        const int attempts = tier->maxAttempts >= 1 ? tier->maxAttempts : (key == u"last_resort" ? 1 : 3);
        for (int i = 1; i <= attempts; ++i) {
            bool reached = false;
            try {
                auto attempt = probe(*tier, key, i);
                reached = co_await attempt;
            } catch (...) {
                logCaught(u"[GW] fallback probe failed"_s);
                reached = false;
            }
            // Counts over all tiers, thrown probes included: 3 failures in the first tier and a
            // success on the second try of the next give 5.
            ++outcome.attempts;
            gwLog(u"fallback: tier "_s + tier->name + u" attempt "_s + QString::number(i) + u"/"_s +
                  QString::number(attempts) + u" → "_s + (reached ? u"ok"_s : u"timeout/fail"_s));
            if (reached) {
                outcome.tier = tier->name;
                outcome.ok = true;
                co_return outcome;
            }
        }
        gwLog(u"fallback: tier "_s + tier->name + u" all "_s + QString::number(attempts) +
              u" attempts failed → degrade"_s);
    }
    gwLog(u"fallback: all tiers unavailable"_s);
    outcome.tier = u"none"_s;
    outcome.ok = false;
    co_return outcome;
}

namespace {
std::optional<FallbackOutcome> &last() {
    static std::optional<FallbackOutcome> outcome;
    return outcome;
}
}  // namespace

void FallbackTelemetry::record(const FallbackOutcome &outcome) { last() = outcome; }

void FallbackTelemetry::reset() { last().reset(); }

nlohmann::ordered_json FallbackTelemetry::heartbeatFields() {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    // Without a recorded run the object stays empty, so the heartbeat carries no made-up tier.
    if (!last()) return j;
    j["gw_tier"] = last()->tier.toStdString();
    j["attempt_count"] = last()->attempts;
    return j;
}
