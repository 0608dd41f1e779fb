#pragma once

// Whether a connected proxy really carries traffic: the current node's delay
// towards four well-known sites, a real download through the system-proxy
// route, and the two hints that suggest a remedy (another node when the node
// moves almost no data, the enhanced mode when the standard mode moves almost
// no traffic).

#include "common/json.h"
#include "core/data_probe_result.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class AnalyticsStateStore;
class AppController;

namespace ConnectionCheckControllerExt {

struct Site {
    QString key;
    QString url;
};
// "yt", "ig", "fb", "g" in that order, at RequestTargets' connCheckUrls.
[[nodiscard]] QList<Site> defaultSites();

// The preference keys that count each banner's Ignores (the dashboard adds one
// per Ignore); at 2 or more the banner no longer comes back.
inline constexpr const char *kDataStuckIgnoresKey = "data_stuck_hint_ignores";
inline constexpr const char *kEnhancedIgnoresKey = "enhanced_hint_ignores";
// A banner's Ignore count as the preferences hold it (0 when none is stored);
// none when the store could not be read in time.
using IgnoreCount = std::optional<qint64>;
QCoro::Task<IgnoreCount> readIgnoreCount(AnalyticsStateStore &prefs, QString key, std::chrono::milliseconds limit);
// A real download through the client's own route.
using DataProber = std::function<QCoro::Task<DataProbeResult>()>;

// {"e": "conn_check", "node", then each site's delay in ms or -1}.
QCoro::Task<Json> runConnCheck(AppController &c, QString node, QList<Site> sites = defaultSites());
// {"ok", "bytes", "ms", "verdict", "layer" (unless none), "err_code" (unless empty)}.
[[nodiscard]] Json dataProbeMap(const DataProbeResult &result);
QCoro::Task<Json> runDataProbe(DataProber probe);

// `ignores` is read only for a determinate failure (not ok, bytes 0 or more).
void maybeShowDataStuckHint(AppController &c, bool ok, qint64 bytes, IgnoreCount ignores);

// The per-connection state of the enhanced-mode hint.
struct EnhancedHint {
    std::optional<QDateTime> baselineAt;
    qint64 baselineUp = 0;
    qint64 baselineDown = 0;
    bool decided = false;
    bool allSitesFailed = false;  // set by the heartbeat from the last connection check
};
// One pass after a heartbeat. The banner's Ignore count decides only the last
// step before the hint shows, so it is read only by a pass that comes to it:
// given no count (not read yet), such a pass stops there, changing nothing,
// and answers true; run it again with the count. Every other pass answers false.
bool checkEnhancedHint(AppController &c, EnhancedHint &state, std::optional<IgnoreCount> ignores = std::nullopt);

}  // namespace ConnectionCheckControllerExt
