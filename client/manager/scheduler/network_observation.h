#pragma once

// The server's short-lived network-observation token (sent back as the
// request scope and attached to node measurements), its connection-length
// policy for free plans, and the running connection's heartbeat snapshot.

#include "common/clock.h"
#include "common/json.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class NetworkObservation final {
public:
    explicit NetworkObservation(Clock &clock = Clock::instance()) : _clock(clock) {}

    // A new scheduler context forgets the token; the server offset stays.
    void bind(const QString &context);
    // Takes the reply's "network_observation" when it is valid, for the bound
    // context, and no older than the last token taken.
    void ingest(const Json &reply, const QString &context, qint64 sequence);
    // A snapshot to measure under: "token", "observed_at", "_context", "_deadline".
    [[nodiscard]] std::optional<Json> begin() const;
    [[nodiscard]] Json requestFields() const;
    // {"network_observation": {"token", "observed_at"}} while the snapshot is
    // still for the bound context and within its deadline; else {}.
    [[nodiscard]] Json finish(const std::optional<Json> &snapshot) const;

    [[nodiscard]] static QString networkType(const QStringList &kinds);

    [[nodiscard]] const QString &boundContext() const { return _context; }
    [[nodiscard]] qint64 serverOffset() const { return _offset; }

private:
    [[nodiscard]] qint64 localSeconds() const;
    [[nodiscard]] qint64 serverNow() const { return localSeconds() + _offset; }

    Clock &_clock;
    QString _context;
    std::optional<QString> _token;
    qint64 _expiresAt = 0;
    qint64 _offset = 0;
    qint64 _lastSequence = -1;
};

// The process-wide instance, created at first use.
[[nodiscard]] NetworkObservation &networkObservation();

struct ConnectionSessionPolicy {
    bool enabled = false;
    bool exempt = false;
    qint64 maxSeconds = 0;
    friend bool operator==(const ConnectionSessionPolicy &, const ConnectionSessionPolicy &) = default;

    [[nodiscard]] bool enforced() const { return enabled && !exempt; }
    // None for a policy that is not enforced; never below zero.
    [[nodiscard]] std::optional<std::chrono::milliseconds> remainingForElapsed(std::chrono::milliseconds elapsed) const;
    // From the reply's "session_policy"; none unless every member is valid.
    [[nodiscard]] static std::optional<ConnectionSessionPolicy> tryParse(const Json &reply);
};

// The heartbeat's "vpn_session": none unless connected with both times known.
[[nodiscard]] std::optional<Json> buildVpnSessionSnapshot(bool connected,
                                                          std::optional<std::chrono::milliseconds> elapsed,
                                                          const QString &installId, std::optional<qint64> startedAtMs);
