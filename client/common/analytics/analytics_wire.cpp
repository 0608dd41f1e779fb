/*
 * Turns stored telemetry events into the JSON objects handed to the analytics service. The two
 * retention builders assemble a new object field by field, taking identity from the context and
 * letting the event's own versions win over the context's. The general builder instead copies the
 * stored event and edits the copy. No state is kept and the stored event stays unchanged, so a
 * caller that wants the diagnostic insert id stored must write it back itself.
 */
#include "common/analytics/analytics_wire.h"

#include "common/analytics/analytics_context.h"
#include "common/analytics/analytics_ids.h"
#include "common/analytics/telemetry_environment.h"
#include "common/json_fields.h"

using namespace Qt::StringLiterals;

namespace {

using pelko::json::textOr;
using pelko::json::valueOr;

// Stored names pass through the normaliser too, so the builders compare a normalised name with
// "production" when they set is_test_event.
QString environmentOf(const Json &event) {
    return normalizeTelemetryEnvironment(textOr(event, "telemetry_environment", u"legacy_unknown"_s));
}

}  // namespace

namespace AnalyticsWire {

// Identity comes from the context alone: an install_id stored in the event is not used here,
// unlike in directEvent.
Json retentionEvent(const Json &event, const AnalyticsContext &ctx) {
    const QString env = environmentOf(event);
    Json props = Json::object();
    props["event_id"] = valueOr(event, "event_id", Json());
    props["install_id"] = ctx.deviceId;
    props["activity_date"] = valueOr(event, "activity_date", Json());
    props["occurred_at_ms"] = valueOr(event, "occurred_at_ms", Json());
    props["delivery_source"] = "client_direct";
    props["build_code"] = valueOr(event, "build_code", ctx.buildCode);
    props["telemetry_environment"] = env;
    props["is_test_event"] = env != u"production"_s;
    // Copied only when present, so an unsigned event has no signature keys at all rather than null
    // ones.
    for (const char *k : {"signature_uid", "signature_version", "signature"})
        if (event.contains(k)) props[k] = event[k];
    Json out = Json::object();
    out["event_type"] = valueOr(event, "event_type", Json());
    out["insert_id"] = valueOr(event, "event_id", Json());
    out["time"] = valueOr(event, "occurred_at_ms", Json());
    out["user_id"] = ctx.deviceId;
    out["device_id"] = ctx.deviceId;
    out["platform"] = "windows";
    out["app_version"] = valueOr(event, "app_version", ctx.appVersion);
    out["event_properties"] = std::move(props);
    return out;
}

Result<Json> directEvent(const Json &event, const AnalyticsContext &ctx) {
    const QString installId = textOr(event, "install_id");
    // The install id stored with the event wins; the current device id only fills in when that is
    // missing or empty.
    const QString id = installId.isEmpty() ? ctx.deviceId : installId;
    const QString type = textOr(event, "event_type");
    Json time = valueOr(event, "occurred_at_ms", Json());
    // Only the top-level time moves to the start of the day; the occurred_at_ms property below
    // still carries the recorded moment. A bad activity date returns here, before anything is
    // built.
    if (type == u"windows_new_install_direct_v2"_s) {
        const auto start = AnalyticsIds::businessDayStartUtcMs(textOr(event, "activity_date"));
        if (!start) return Result<Json>::error(start.message);
        time = *start;
    }
    const QString env = environmentOf(event);
    Json props = Json::object();
    props["event_id"] = valueOr(event, "event_id", Json());
    props["install_id"] = id;
    props["activity_date"] = valueOr(event, "activity_date", Json());
    props["occurred_at_ms"] = valueOr(event, "occurred_at_ms", Json());
    props["delivery_source"] = "client_direct";
    props["schema_version"] = 2;
    props["metric_scope"] = "windows_direct_retention";
    props["identity_scope"] = "stable_install_id";
    props["build_code"] = valueOr(event, "build_code", ctx.buildCode);
    props["telemetry_environment"] = env;
    props["is_test_event"] = env != u"production"_s;
    Json out = Json::object();
    out["event_type"] = type;
    out["insert_id"] = valueOr(event, "event_id", Json());
    out["time"] = std::move(time);
    out["user_id"] = id;
    out["device_id"] = id;
    out["platform"] = "windows";
    out["app_version"] = valueOr(event, "app_version", ctx.appVersion);
    out["event_properties"] = std::move(props);
    return Result<Json>::success(std::move(out));
}

GeneralWire generalEvent(const Json &stored, const QString &deviceId) {
    GeneralWire out{stored, {}};
    Json &copy = out.event;
    // The key has to be read before the erase below, because the insert id is derived from it.
    const QString key = textOr(copy, "_windows_diagnostic_key");
    if (copy.contains("_windows_diagnostic_key")) copy.erase("_windows_diagnostic_key");
    // Without a key the event keeps whatever insert_id it was stored with, and diagnosticInsertId
    // stays empty.
    if (!key.isEmpty()) {
        out.diagnosticInsertId = AnalyticsIds::windowsDiagnosticEventIdFor(textOr(copy, "event_type"), deviceId, key);
        copy["insert_id"] = out.diagnosticInsertId;
    }
    copy["user_id"] = deviceId;
    copy["device_id"] = deviceId;
    const Json *props = pelko::json::objectAt(copy, "event_properties");
    Json p = props != nullptr ? *props : Json::object();
    // An event that already names its environment keeps its own is_test_event; one without it
    // counts as a test event.
    if (!p.contains("telemetry_environment")) {
        p["telemetry_environment"] = "legacy_unknown";
        p["is_test_event"] = true;
    }
    copy["event_properties"] = std::move(p);
    return out;
}

}  // namespace AnalyticsWire
