#pragma once

// The diagnostics page's texts, from the message catalogues and so in the
// language current when they are read: the page asks again on every switch.

#include <QString>

// What a check found, as the page words it.
enum class DiagNote {
    none,
    online,
    noInternet,
    connected,
    serverUnreachable,
    notOptimized,
    optimizationStale,
    optimized,
    version,
    bootstrapSet,
    loggedIn,
    notLoggedIn,
    loginRequired,
    subscriptionOk,
    subscriptionFailed,
    coreConnecting,
    coreRunning,
    coreStopped,
    clockNoData,
    clockSkew,
    clockOk,
};

// The kind of figure a check measured, which the page writes with the
// current language's digits, sign and unit.
enum class DiagUnit {
    none,
    seconds,    // a clock offset, signed
    minutes,    // a clock skew
    addresses,  // a count of picked addresses
};

[[nodiscard]] QString diagNoteText(DiagNote note);
// " (-3.2s)", " 2 IPs": the figure after a note, empty for none.
[[nodiscard]] QString diagAmountText(DiagUnit unit, double amount);
// The title of the row `key` ("net", "gw", ...); empty for an unknown key.
[[nodiscard]] QString diagRowTitle(const QString &key);
[[nodiscard]] QString diagOptimizeText();
[[nodiscard]] QString diagRecheckText();
