#pragma once

#include "common/json.h"
#include "common/result.h"

#include <QString>

struct AnalyticsContext;

// The events as the analytics service receives them, built from what the
// queues store. Pure functions of the stored event and the client's identity.
namespace AnalyticsWire {

// A retention event (insert id = its event id, delivery source "client_direct").
[[nodiscard]] Json retentionEvent(const Json &event, const AnalyticsContext &ctx);
// A direct retention event; the new-install event is dated at the start of its
// business day, which fails for an activity date that is not one.
[[nodiscard]] Result<Json> directEvent(const Json &event, const AnalyticsContext &ctx);

// A general-queue event: without its deduplication key, with user and device
// id, "legacy_unknown" for an event stored before environments were recorded.
struct GeneralWire {
    Json event;
    QString diagnosticInsertId;  // set for a diagnostic event: the stored event takes it too
};
[[nodiscard]] GeneralWire generalEvent(const Json &stored, const QString &deviceId);

}  // namespace AnalyticsWire
