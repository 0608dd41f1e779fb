/*
 * Measures whether a running connection carries traffic, and turns the measurements into JSON maps
 * and two banner flags in the global state. The site check and the download probe only report,
 * while the two hint functions set or clear a banner from the figures they are given. Both banners
 * stay away once two Ignores are stored, a count that is read separately and passed in. A failed
 * delay, count read or enhanced-hint pass is caught and logged here; an exception of the download
 * itself reaches whoever awaits the probe.
 */
#include "controller/connection_check_controller_ext.h"

#include "common/analytics/analytics_store.h"
#include "common/antiblock/gw_error.h"
#include "common/caught.h"
#include "common/clock.h"
#include "common/common_print.h"
#include "common/future_ext.h"
#include "common/request/request_targets.h"
#include "controller/app_controller.h"
#include "core/core_controller.h"
#include "providers/state_container.h"
#include "state/global_state.h"

#include <vector>

using namespace Qt::StringLiterals;
using std::chrono::milliseconds;

namespace ConnectionCheckControllerExt {

QList<Site> defaultSites() {
    const auto &urls = RequestTargets::current().connCheckUrls;
    return {{u"yt"_s, urls[0]}, {u"ig"_s, urls[1]}, {u"fb"_s, urls[2]}, {u"g"_s, urls[3]}};
}

namespace {

// Takes its strings by value because the coroutine can outlive the loop variable they come from. A
// missing, zero or negative delay becomes -1, so callers test one failure number: 120 stays 120, 0
// turns into -1.
QCoro::Task<qint64> siteDelay(CoreController *core, QString url, QString node) {
    try {
        const Delay delay = co_await core->getDelay(url, node);
        co_return delay.value &&*delay.value > 0 ? *delay.value : -1;
    } catch (...) {
        logCaught(u"connection check"_s, LogLevel::info);
    }
    co_return -1;
}

}  // namespace

QCoro::Task<Json> runConnCheck(AppController &c, QString node, QList<Site> sites) {
    std::vector<QCoro::Task<qint64>> running;  // all at once
    // A QCoro task starts when it is created, so every request is under way before the first await
    // and the sites share about 6 s instead of taking 6 s each.
    for (const Site &site : sites)
        running.push_back(FutureExt::withTimeout<qint64>(siteDelay(&c.core(), site.url, node), milliseconds(6'000),
                                                         [] { return qint64(-1); }));
    Json result = Json::object();
    result["e"] = "conn_check";
    result["node"] = node;
    for (qsizetype i = 0; i < sites.size(); ++i) {
        qint64 delay = -1;
        // Caught per site, so one that throws keeps its -1 and the others still get their result.
        try {
            delay = co_await std::move(running[std::size_t(i)]);
        } catch (...) {
            logCaught(u"connection check"_s, LogLevel::info);
        }
        result[sites[i].key.toStdString()] = delay;
    }
    co_return result;
}

Json dataProbeMap(const DataProbeResult &r) {
    Json map = Json::object();
    map["ok"] = r.ok;
    map["bytes"] = r.bytes;
    map["ms"] = r.ms;
    // Negative bytes mean nothing was measured: not ok with 0 bytes is a failure, not ok with -1
    // is inconclusive.
    map["verdict"] = r.ok ? "success" : (r.bytes < 0 ? "inconclusive" : "failure");
    if (r.layer != GwLayer::none) map["layer"] = gwLayerName(r.layer);
    if (!r.errCode.isEmpty()) map["err_code"] = r.errCode;
    return map;
}

QCoro::Task<Json> runDataProbe(DataProber probe) {
    // The -1 bytes make a missing prober inconclusive, not a failed download.
    if (!probe) co_return dataProbeMap(DataProbeResult{false, -1, -1, GwLayer::core, u"no_probe"_s});
    co_return dataProbeMap(co_await probe());
}

QCoro::Task<IgnoreCount> readIgnoreCount(AnalyticsStateStore &prefs, QString key, std::chrono::milliseconds limit) {
    try {
        // Outer none: the store did not answer in time.
        using Read = std::optional<std::optional<qint64>>;
        // Captures nothing: the store and key are parameters, which live in the coroutine frame
        // and stay valid should the read outlast this scope.
        auto reading = [](AnalyticsStateStore &store, QString k) -> QCoro::Task<Read> {
            QCoro::Task<std::optional<qint64>> read = store.readInt(std::move(k));
            std::optional<qint64> value = co_await std::move(read);
            co_return Read(std::move(value));
        };
        QCoro::Task<Read> limited = FutureExt::withTimeout<Read>(reading(prefs, key), limit, [] { return Read{}; });
        const Read count = co_await std::move(limited);
        // The store answered: an empty inner value means nobody has pressed Ignore yet, so it
        // counts as 0, unlike the timeout below.
        if (count) co_return count->value_or(0);
        CommonPrint::instance().log(u"[hint] "_s + key + u" not read in time"_s, LogLevel::info);
    } catch (...) {
        logCaught(u"[hint] "_s + key, LogLevel::info);
    }
    co_return std::nullopt;
}

void maybeShowDataStuckHint(AppController &c, bool ok, qint64 bytes, IgnoreCount ignores) {
    auto &hint = c.global().dataStuckHint;
    if (ok) {
        if (hint.value()) hint.set(false);
        return;
    }
    // Nothing was measured, so the banner stays as it is, shown or hidden.
    if (bytes < 0) return;
    // An unreadable store never hides the hint.
    if (ignores.value_or(0) >= 2) return;
    CommonPrint::instance().log(
        u"[data-probe] connected but real download <16KB, showing \"switch node\" hint banner"_s);
    hint.set(true);
}

bool checkEnhancedHint(AppController &c, EnhancedHint &state, std::optional<IgnoreCount> ignores) {
    try {
        auto &hint = c.global().enhancedHint;
        // Without a running standard-mode connection the baseline and the decision are dropped, so
        // the next one is judged afresh.
        if (!c.isStart() || c.ref().config.patchClashConfigProvider.value().tun.enable) {
            state.baselineAt.reset();
            state.decided = false;
            if (hint.value()) hint.set(false);
            return false;
        }
        const Traffic total = c.ref().app.totalTrafficProvider.value();
        const qint64 up = total.up.toInt();
        const qint64 down = total.down.toInt();
        const QDateTime now = Clock::instance().now();
        // Totals below the baseline mean the counters started again; such a pass takes a new
        // baseline below instead of computing a negative delta.
        if (state.baselineAt && up >= state.baselineUp && down >= state.baselineDown) {
            const qint64 delta = (up - state.baselineUp) + (down - state.baselineDown);
            if (hint.value()) {
                // Traffic since the baseline, both directions added, takes the banner down:
                // 100,000 up and 200,000 down make 300,000, which is enough.
                if (delta > 262'144) hint.set(false);
                return false;
            }
            if (state.decided) return false;
            // Enough traffic without the banner settles the question; later passes stop at the
            // check above until the state is reset.
            if (delta >= 262'144) {
                state.decided = true;
                return false;
            }
            if (state.baselineAt->msecsTo(now) < 180'000) return false;
            if (state.allSitesFailed) return false;
            // Must come before decided is set, or the second run with the count would stop early.
            if (!ignores) return true;
            // An unreadable store ends the pass, as any failure of it does.
            if (!*ignores || **ignores >= 2) return false;
            state.decided = true;
            hint.set(true);
            CommonPrint::instance().log(u"[enhance-hint] standard mode ~zero traffic after 3 min ("_s +
                                        QString::number(delta) + u" B), showing switch hint"_s);
            return false;
        }
        // Reached on the first pass or after the counters fell; decided keeps its value here.
        state.baselineAt = now;
        state.baselineUp = up;
        state.baselineDown = down;
    } catch (...) {
        logCaught(u"[enhance-hint]"_s, LogLevel::debug);
    }
    return false;
}

}  // namespace ConnectionCheckControllerExt
