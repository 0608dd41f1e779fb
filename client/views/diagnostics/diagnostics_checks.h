#pragma once

// What each check of the diagnostics page makes of what it read: the row's
// state, what it found (worded in the current language by diagDetail) and
// the fix it offers.

#include "views/diagnostics/diagnostics_probes.h"
#include "views/diagnostics/diagnostics_texts.h"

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

// The detail is kept as what was found, not as words, so that the page
// words it again in a language chosen while it is open.
struct DiagResult {
    DiagState state = DiagState::checking;
    DiagNote note = DiagNote::none;
    // Names that follow the note as they are ("  (cdn host ip)", " (uid=7)").
    QString figures;
    DiagFix fix = DiagFix::none;
    // A measured figure, written in the language current when it is read.
    DiagUnit unit = DiagUnit::none;
    double amount = 0;
    friend bool operator==(const DiagResult &, const DiagResult &) = default;
};
// The row's detail in the current language: the note's words, then its
// names and its figure.
[[nodiscard]] QString diagDetail(const DiagResult &result);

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
