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

[[nodiscard]] QString diagNoteText(DiagNote note);
// The title of the row `key` ("net", "gw", ...); empty for an unknown key.
[[nodiscard]] QString diagRowTitle(const QString &key);
[[nodiscard]] QString diagOptimizeText();
[[nodiscard]] QString diagRecheckText();
