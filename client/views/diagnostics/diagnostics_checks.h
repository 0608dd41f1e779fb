#pragma once

// What each check of the diagnostics page makes of what it read: the row's
// state, its detail text in the current language and the fix it offers.

#include "views/diagnostics/diagnostics_probes.h"

#include <QDateTime>
#include <QString>

enum class DiagState {
    checking,  // the check runs
    ok,
    warn,
    fail,
    na,  // not applicable
};
[[nodiscard]] QString diagStateName(DiagState state);

enum class DiagFix {
    none,
    reconnect,  // the connection repair, without a progress dialog
    optimize,   // a new CDN address pick
    refresh,    // the endpoint table again, its failure ignored
};

struct DiagResult {
    DiagState state = DiagState::checking;
    QString detail;
    DiagFix fix = DiagFix::none;
    friend bool operator==(const DiagResult &, const DiagResult &) = default;
};

namespace diag_check {

// A pick older than this is stale.
inline constexpr qint64 kCfStaleMs = 6 * 3600 * 1000;
// From this absolute offset on the clock is too far off.
inline constexpr qint64 kClockSkewLimitMs = 90'000;

[[nodiscard]] DiagResult net(bool online);
[[nodiscard]] DiagResult gateway(bool answered, const std::optional<DiagnosticsEndpoint> &lastGood);
[[nodiscard]] DiagResult cf(const DiagnosticsCfPick &pick, const QDateTime &now);
[[nodiscard]] DiagResult table(const QString &listVersion);
[[nodiscard]] DiagResult login(const DiagnosticsSession &session);
// Without a session the subscription is not asked for at all.
[[nodiscard]] DiagResult subscriptionWithoutSession();
[[nodiscard]] DiagResult subscription(bool fetched);
[[nodiscard]] DiagResult core(CoreStatus status);
[[nodiscard]] DiagResult clock(qint64 offsetMs);

}  // namespace diag_check
