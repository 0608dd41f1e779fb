/*
 * Runs the repair steps one after another and lets earlier results decide which later ones are
 * needed. Coroutine actions go through guarded(), which turns a missing or throwing action into an
 * empty optional, and status changes go through Steps, which fills the result and tells the
 * listener. The refresh runs whatever the CDN pick gave, its outcome decides about rescue and
 * manifest, and the fallback runs only when nothing before it helped. The internet probe stands
 * apart and touches no repair state.
 */
#include "common/antiblock/connection_repair.h"

#include "common/antiblock/log.h"
#include "common/antiblock/network_targets.h"
#include "common/caught.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <qcoro/qcoroabstractsocket.h>

using namespace Qt::StringLiterals;

namespace {

// Runs one action; an error thrown by it is a plain failure of the step.
template <class T>
QCoro::Task<std::optional<T>> guarded(const std::function<QCoro::Task<T>()> &action) {
    // An unset action looks the same to the caller as one that threw. The action is held by
    // reference across the suspension, so the caller must keep it alive, as repairConnection()
    // does with its by-value parameter.
    if (!action) co_return std::nullopt;
    try {
        auto task = action();
        co_return co_await task;
    } catch (const std::exception &e) {
        gwLog(u"repair step failed: "_s + QString::fromUtf8(e.what()));
    } catch (...) {
        gwLog(u"repair step failed: "_s + currentExceptionText());
    }
    co_return std::nullopt;
}

// Keeps a reference to the result, which therefore has to outlive this object.
class Steps {
public:
    Steps(RepairResult &result, RepairProgressFn progress) : _result(result), _progress(std::move(progress)) {}
    void set(RepairStep step, RepairStepStatus status) {
        // The enum value is the array index, so a new step also needs a higher kRepairStepCount.
        // The status is stored before the listener runs and stays correct when the listener
        // throws.
        _result.steps[size_t(step)] = status;
        if (!_progress) return;
        try {
            _progress(step, status);
        } catch (...) {
            // A listener that fails does not stop the repair.
            reportCaught(u"[GW] repair progress listener failed"_s);
        }
    }
    void end(RepairStep step, bool ok) { set(step, ok ? RepairStepStatus::ok : RepairStepStatus::failed); }

private:
    RepairResult &_result;
    RepairProgressFn _progress;
};

}  // namespace

// Without a default case the compiler can warn about a step that has no name yet; a value outside
// the enum gives a null string.
QString repairStepName(RepairStep step) {
    switch (step) {
    case RepairStep::cdnPick:
        return u"cdnPick"_s;
    case RepairStep::refresh:
        return u"refresh"_s;
    case RepairStep::rescue:
        return u"rescue"_s;
    case RepairStep::manifest:
        return u"manifest"_s;
    case RepairStep::fallback:
        return u"fallback"_s;
    }
    return {};
}

QString repairStepStatusName(RepairStepStatus status) {
    switch (status) {
    case RepairStepStatus::pending:
        return u"pending"_s;
    case RepairStepStatus::running:
        return u"running"_s;
    case RepairStepStatus::ok:
        return u"ok"_s;
    case RepairStepStatus::failed:
        return u"failed"_s;
    case RepairStepStatus::skipped:
        return u"skipped"_s;
    }
    return {};
}

QCoro::Task<RepairResult> repairConnection(RepairActions actions, RepairProgressFn onProgress) {
    RepairResult result;
    Steps steps(result, std::move(onProgress));
    bool repaired = false;

    steps.set(RepairStep::cdnPick, RepairStepStatus::running);
    auto picking = guarded(actions.pickCdn);
    const auto pick = co_await picking;
    // Four stored and measured addresses give ok; four stored seeds with measured false give
    // failed and leave the repair open.
    const bool picked = pick && pick->stored > 0 && pick->measured;
    if (pick && pick->stored > 0 && !pick->measured)
        gwLog(u"repair: no CDN address answered; the seed addresses that stand in are no proven route"_s);
    steps.end(RepairStep::cdnPick, picked);
    repaired = picked;

    steps.set(RepairStep::refresh, RepairStepStatus::running);
    auto refreshing = guarded(actions.refreshEndpoints);
    // An unset action, an exception and a plain false all end up as false here.
    const bool refreshed = (co_await refreshing).value_or(false);
    steps.end(RepairStep::refresh, refreshed);

    // A refreshed list makes both other sources unnecessary. A good CDN pick alone does not: after
    // a failed refresh they are still tried, even though repaired is already true.
    if (refreshed) {
        repaired = true;
        steps.set(RepairStep::rescue, RepairStepStatus::skipped);
        steps.set(RepairStep::manifest, RepairStepStatus::skipped);
    } else {
        bool rescued = false;
        bool hasSource = false;
        try {
            // This check is a plain function and not a coroutine, so guarded() cannot wrap it. If
            // it throws, hasSource stays false and the rescue is shown as skipped, not failed.
            hasSource = actions.hasRescueSource && actions.hasRescueSource();
        } catch (...) {
            reportCaught(u"[GW] rescue source check failed"_s);
        }
        if (hasSource) {
            steps.set(RepairStep::rescue, RepairStepStatus::running);
            auto rescuing = guarded(actions.autoRescue);
            rescued = (co_await rescuing).value_or(false);
            if (rescued) {
                // The bundle's list may be older than the operator's: ask once more.
                auto again = guarded(actions.refreshEndpoints);
                (void)co_await again;
            }
            steps.end(RepairStep::rescue, rescued);
        } else {
            steps.set(RepairStep::rescue, RepairStepStatus::skipped);
        }
        if (rescued) {
            repaired = true;
            steps.set(RepairStep::manifest, RepairStepStatus::skipped);
        } else {
            steps.set(RepairStep::manifest, RepairStepStatus::running);
            auto manifest = guarded(actions.rescueViaManifest);
            const bool merged = (co_await manifest).value_or(false);
            steps.end(RepairStep::manifest, merged);
            // The earlier value must survive: with a measured pick, a failed refresh and nothing
            // merged, repaired stays true and the fallback is skipped.
            repaired = repaired || merged;
        }
    }

    if (repaired) {
        steps.set(RepairStep::fallback, RepairStepStatus::skipped);
    } else {
        steps.set(RepairStep::fallback, RepairStepStatus::running);
        auto tiers = guarded(actions.runFallback);
        const bool reached = (co_await tiers).value_or(false);
        steps.end(RepairStep::fallback, reached);
        // A plain assignment loses nothing, as repaired is false in this branch.
        repaired = reached;
    }
    result.repaired = repaired;
    co_return result;
}

QCoro::Task<bool> probeInternet(std::chrono::milliseconds limit) {
    const NetworkTargets &t = NetworkTargets::current();
    auto probe = probeInternet(t.internetProbeAddr, quint16(t.internetProbePort), limit);
    co_return co_await probe;
}

QCoro::Task<bool> probeInternet(QString address, quint16 port, std::chrono::milliseconds limit) {
    const QHostAddress host(address);
    // QHostAddress parses IP literals only, so a host name gives a null address and the answer
    // false. The probe thus never depends on a working resolver.
    if (host.isNull() || port == 0) co_return false;
    QTcpSocket socket;
    auto connecting = qCoro(socket).connectToHost(host, port, QIODevice::ReadWrite, limit);
    const bool connected = co_await connecting;
    // Closes the socket at once instead of waiting for an orderly disconnect; the answer is
    // already saved.
    socket.abort();
    co_return connected;
}
