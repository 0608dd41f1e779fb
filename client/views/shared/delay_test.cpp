/*
 * Probes nodes for latency and reports only through the callbacks it is given. Each name is first
 * resolved to a node and a test address, the batch then records 0 and afterwards a result for each
 * target, and the sort counter is raised last. The whole-list and single-node tests share this
 * path and differ in how many failed nodes may be cross-checked. A second pass against another
 * address runs only when the first gave failures and not one positive delay, and it then records
 * those failed targets again under their original address.
 */
#include "views/shared/delay_test.h"

#include "common/caught.h"
#include "common/common_print.h"
#include "models/compute.h"
#include "common/future_ext.h"
#include "common/request/request_targets.h"
#include "controller/app_controller.h"
#include "controller/proxies_controller_ext.h"
#include "core/core_controller.h"
#include "models/config/app_setting_props.h"
#include "providers/state_container.h"

#include <QSet>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The order of the candidates is their priority, and blank text counts as absent: nothing, "  "
// and " u " give "u". When none qualifies the result is an empty string.
QString firstNonBlank(std::initializer_list<std::optional<QString>> candidates) {
    for (const auto &c : candidates) {
        if (!c) continue;
        const QString t = c->trimmed();
        if (!t.isEmpty()) return t;
    }
    return {};
}

// The value is left absent rather than set to 0 or below, so when a thrown probe ends up here the
// tally in runDelayProbeBatch counts it neither as passed nor as failed.
Delay failedDelay(const DelayProbeTarget &t, const QString &phase, const QString &err) {
    return Delay{t.name, t.url, std::nullopt, phase, err};
}

// Chooses the second address only when every target uses the built-in one:
// a test address the user set switches the cross-check off.
std::optional<QString> crossCheckFor(const DelayTestPorts &ports, const QList<DelayProbeTarget> &targets) {
    // Without this check an empty list would pass the loop below and yield an address.
    if (targets.isEmpty()) return std::nullopt;
    const QString builtIn = ports.defaultTestUrl.isEmpty() ? defaultTestUrl() : ports.defaultTestUrl;
    // The comparison is exact, and one differing target is enough: nine on the built-in address
    // and one on its group's own give no cross-check for all ten.
    for (const auto &t : targets)
        if (t.url != builtIn) return std::nullopt;
    return ports.crossCheckUrl.isEmpty() ? crossCheckTestUrl() : ports.crossCheckUrl;
}

}  // namespace

QString crossCheckTestUrl() { return RequestTargets::current().crossCheckTestUrl; }

QCoro::Task<> runDelayProbeBatch(QList<DelayProbeTarget> targets, std::optional<QString> crossCheckUrl,
                                 DelayProbe probe, DelayRecorder recorder, int crossCheckLimit) {
    if (targets.isEmpty()) co_return;
    // The jobs outlive no one: runBatched awaits them all before returning.
    auto shared = std::make_shared<std::pair<DelayProbe, DelayRecorder>>(std::move(probe), std::move(recorder));

    // The list holds callables, so building it starts no probe and records nothing.
    QList<std::function<QCoro::Task<Delay>()>> primary;
    for (const auto &t : targets) {
        // The captures live in the closure, not in the coroutine's frame, so the closure has to
        // stay alive until its task has finished.
        primary.append([shared, t]() -> QCoro::Task<Delay> {
            shared->second(Delay{t.name, t.url, 0, std::nullopt, std::nullopt});
            std::optional<Delay> result;
            try {
                QCoro::Task<Delay> asking = shared->first(t.url, t.name);
                result = co_await std::move(asking);
            } catch (...) {
                logCaught(u"delay probe"_s);
            }
            // An empty result here means the probe threw. Recording happens outside the try, so an
            // exception from the recorder is not mistaken for a failed probe.
            if (!result) result = failedDelay(t, u"core"_s, u"probe_exception"_s);
            shared->second(*result);
            co_return *result;
        });
    }
    QCoro::Task<QList<std::optional<Delay>>> running = runBatched<Delay>(std::move(primary), kDelayTestConcurrency);
    const QList<std::optional<Delay>> results = co_await std::move(running);

    int passed = 0;
    QList<qsizetype> failed;
    // Results are matched to targets by position. Delays of -1, 0 and none give passed 0 and
    // failed {0, 1}; the third entry has no value and is skipped.
    for (qsizetype i = 0; i < results.size(); ++i) {
        const auto &r = results.at(i);
        if (!r || !r->value) continue;
        if (*r->value > 0) ++passed;
        else failed.append(i);
    }
    // A negative limit becomes 0, which switches the cross-check off; passed on to mid() it would
    // select the whole list.
    const int limit = std::max(0, crossCheckLimit);
    // A single positive delay shows that the address answers, so the failures then stand as
    // recorded.
    if (passed > 0 || failed.isEmpty() || !crossCheckUrl || crossCheckUrl->isEmpty() || limit == 0) co_return;

    // With 20 failures and a limit of 8, the first eight are probed again and the other twelve are
    // not.
    const QList<qsizetype> checked = failed.mid(0, limit);
    QList<std::function<QCoro::Task<qint64>()>> second;
    for (const qsizetype i : checked) {
        second.append([shared, name = targets.at(i).name, url = *crossCheckUrl]() -> QCoro::Task<qint64> {
            try {
                QCoro::Task<Delay> asking = shared->first(url, name);
                const Delay d = co_await std::move(asking);
                // An absent delay becomes -1, which the test for at least 1 below rejects, just
                // like a probe that threw.
                co_return d.value.value_or(-1);
            } catch (...) {
                logCaught(u"delay cross-check"_s);
            }
            co_return -1;
        });
    }
    QCoro::Task<QList<std::optional<qint64>>> checking = runBatched<qint64>(std::move(second), kCrossCheckConcurrency);
    const QList<std::optional<qint64>> checks = co_await std::move(checking);
    QMap<qsizetype, qint64> through;
    // Position k counts within the checked nodes and is turned back into a target index: with
    // failed {0, 2, 5} and a limit of 2, a pass at k = 1 is stored for target 2.
    for (qsizetype k = 0; k < checks.size(); ++k)
        if (checks.at(k) && *checks.at(k) >= 1) through.insert(checked.at(k), *checks.at(k));
    if (through.isEmpty()) co_return;

    // This runs over all failed targets, including those beyond the limit, which are recorded as
    // shared_target_unavailable without a second probe. A node that got through keeps its own url
    // beside the delay measured at the other address.
    for (const qsizetype i : failed) {
        const DelayProbeTarget &t = targets.at(i);
        if (through.contains(i)) shared->second(Delay{t.name, t.url, through.value(i), std::nullopt, std::nullopt});
        else shared->second(failedDelay(t, u"http"_s, u"shared_target_unavailable"_s));
    }
    CommonPrint::instance().log(u"[delay-test] primary 204 target failed for the full pool; "_s +
                                QString::number(through.size()) + u"/"_s + QString::number(checked.size()) +
                                u" node(s) passed the independent target"_s);
}

DelayProbeTarget resolveDelayTarget(const DelayTestPorts &ports, const QString &name,
                                    const std::optional<QString> &testUrl) {
    // Groups and selection are read anew on each call, so a resolved target reflects the state at
    // that moment.
    const SelectedProxyState real = computeRealSelectedProxyState(name, ports.groups(), ports.selectedMap());
    return {real.proxyName, firstNonBlank({real.testUrl, testUrl, ports.testUrlSetting()})};
}

QCoro::Task<> delayTest(DelayTestPorts ports, QList<Proxy> proxies, std::optional<QString> testUrl) {
    QSet<QString> seen;
    QList<DelayProbeTarget> targets;
    for (const auto &p : proxies) {
        if (seen.contains(p.name)) continue;
        seen.insert(p.name);
        DelayProbeTarget t = resolveDelayTarget(ports, p.name, testUrl);
        if (!t.name.isEmpty()) targets.append(std::move(t));
    }
    // Has to be worked out before the next line moves the targets away.
    const std::optional<QString> crossCheck = crossCheckFor(ports, targets);
    QCoro::Task<> batch = runDelayProbeBatch(std::move(targets), crossCheck, ports.probe, ports.record);
    co_await std::move(batch);
    // Raised only after the batch has been awaited, so that a re-sort finds the final delays.
    ports.addSortNum();
}

QCoro::Task<> proxyDelayTest(DelayTestPorts ports, Proxy proxy, std::optional<QString> testUrl) {
    const DelayProbeTarget t = resolveDelayTarget(ports, proxy.name, testUrl);
    if (t.name.isEmpty()) co_return;
    const QList<DelayProbeTarget> targets{t};
    // The list is copied, not moved, because crossCheckFor reads it in the same call and the order
    // in which arguments are evaluated is unspecified. The limit of 1 covers the only target.
    QCoro::Task<> batch = runDelayProbeBatch(targets, crossCheckFor(ports, targets), ports.probe, ports.record, 1);
    co_await std::move(batch);
    ports.addSortNum();
}

// The callbacks hold the controller by reference, so it must outlive the ports and every test
// still running with them.
DelayTestPorts DelayTestPorts::forController(AppController &c) {
    DelayTestPorts p;
    p.groups = [&c] {
        const auto groups = c.ref().app.groupsProvider.value();
        return groups ? *groups : QList<Group>();
    };
    p.selectedMap = [&c] { return c.ref().lookups.selectedMapProvider.read().value(); };
    p.testUrlSetting = [&c] { return c.ref().config.appSettingProvider.value().testUrl; };
    p.probe = [&c](QString url, QString name) { return c.core().getDelay(std::move(url), std::move(name)); };
    p.record = [&c](const Delay &d) { ProxiesControllerExt::setDelay(c, d); };
    p.addSortNum = [&c] { ProxiesControllerExt::addSortNum(c); };
    return p;
}
