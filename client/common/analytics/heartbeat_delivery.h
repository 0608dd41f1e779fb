#pragma once

#include "common/json.h"
#include "common/result.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// The one heartbeat payload the gateway has not accepted yet. Staging gives it
// a request id; its stored form (saved time and payload) is written before
// every delivery attempt, so a payload whose delivery failed or was cut short
// by the end of the process is sent again unchanged until the gateway accepts
// it or it is six days old.
class HeartbeatDeliveryBuffer final {
public:
    using RequestIdSource = std::function<QString()>;
    using WallClock = std::function<QDateTime()>;

    static constexpr qint64 kTimeToLiveMs = 518400LL * 1000;

    HeartbeatDeliveryBuffer(RequestIdSource requestIds, WallClock clock);

    // The payload with a new "request_id" after its own keys. Fails with "a
    // heartbeat is already pending" or "invalid heartbeat request id".
    [[nodiscard]] Result<Json> stage(const Json &payload);
    // {"saved_at_ms", "payload"} as JSON text; "no pending heartbeat" when empty.
    [[nodiscard]] Result<QString> encodePending() const;
    // Takes a stored form as the pending payload; false (nothing changed) when
    // one is pending, or the text is corrupt, lacks a valid request id, is from
    // the future or six days old or older.
    [[nodiscard]] bool restoreEncoded(const QString &text);
    // Forgets the pending payload when its request id is `requestId`.
    void acknowledge(const QString &requestId);

    // False when nothing is pending; true when the pending payload's age is
    // negative (the clock went back) or six days or more.
    [[nodiscard]] bool isExpired() const;
    [[nodiscard]] const std::optional<Json> &payload() const { return _payload; }
    [[nodiscard]] const std::optional<QDateTime> &savedAt() const { return _savedAt; }
    // The pending payload's request id in text form; empty when none.
    [[nodiscard]] QString pendingRequestId() const;

    // The request id of any payload, in text form (empty when missing).
    [[nodiscard]] static QString requestIdOf(const Json &payload);

private:
    [[nodiscard]] bool expiredAt(const QDateTime &savedAt) const;

    RequestIdSource _requestIds;
    WallClock _clock;
    std::optional<Json> _payload;
    std::optional<QDateTime> _savedAt;
};
