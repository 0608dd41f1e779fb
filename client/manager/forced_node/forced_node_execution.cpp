/*
 * Finds the first usable node of an ordered list while probing a few ahead.
 * nodeForceOrderedProbe() starts probes early through startProbe() but judges them strictly in
 * list order, so a quick pass further down never beats an earlier node that is still undecided.
 * nodeForceAttemptOf() turns a raw check result into the verdict that drives this, and
 * nodeForceFallbackErr() sums up a round without a winner.
 */
#include "manager/forced_node/forced_node_execution.h"

#include "common/caught.h"
#include "common/clock.h"
#include "common/completer.h"
#include "common/future_ext.h"

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono;

// `alive` is asked before `ready`, so `ready` is not called once the owner is gone. At 14.75 s one
// more poll still fits; at 15 s `ready` is asked a last time before giving up.
QCoro::Task<bool> nodeForceWaitUntil(std::function<bool()> ready, std::function<bool()> alive) {
    const auto started = Clock::instance().monotonic();
    while (alive()) {
        if (ready()) co_return true;
        if (Clock::instance().monotonic() - started + kNodeForceReadyPoll > kNodeForceReadyLimit) co_return false;
        co_await sleepFor(kNodeForceReadyPoll);
    }
    co_return false;
}

namespace {

// One probe in flight; its attempt arrives through the completer.
Completer<NodeForceProbeAttempt> startProbe(const NodeForceProbe &probe, const QString &node) {
    Completer<NodeForceProbeAttempt> done;
    // Everything is passed as a parameter because parameters are copied into the coroutine's
    // frame, while captures would die with the temporary lambda at the first suspension. The
    // returned task is dropped, so a probe runs on even when its round has ended.
    [](NodeForceProbe p, QString n, Completer<NodeForceProbeAttempt> c) -> QCoro::Task<> {
        NodeForceProbeAttempt attempt;
        try {
            auto task = p(n);
            // A timeout or an exception counts as untested, not as a failure, so the node gets
            // another try.
            auto limited = FutureExt::withTimeout<NodeForceProbeAttempt>(std::move(task), kNodeForceProbeLimit, [] {
                return NodeForceProbeAttempt{NodeForceProbeVerdict::untested, u"timeout"_s};
            });
            attempt = co_await limited;
        } catch (...) {
            reportCaught(u"[node-force] probe of "_s + n);
            attempt = NodeForceProbeAttempt{NodeForceProbeVerdict::untested, u"error"_s};
        }
        // Reached after success, timeout and exception alike; without it the round would wait
        // forever.
        c.complete(attempt);
    }(probe, node, done);
    return done;
}

}  // namespace

QCoro::Task<NodeForceProbeOutcome> nodeForceOrderedProbe(QStringList candidates, NodeForceProbe probe,
                                                         std::function<bool()> stillCurrent,
                                                         NodeForceRetryNotice retryNotice) {
    const auto began = Clock::instance().monotonic();
    NodeForceProbeOutcome out;
    std::vector<std::optional<Completer<NodeForceProbeAttempt>>> inFlight(size_t(candidates.size()));
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        // The first pass starts candidates 0 to 3; each later pass finds those slots filled and
        // adds only the one that enters the window.
        for (qsizetype j = i; j < std::min(candidates.size(), i + kNodeForceWindow); ++j)
            if (!inFlight[size_t(j)]) inFlight[size_t(j)] = startProbe(probe, candidates[j]);
        if (!stillCurrent()) co_return out;
        const QString node = candidates[i];
        // The wait starts over for each candidate, but `began` is shared, so one undecided node
        // can use up the time of the whole round.
        milliseconds wait{1000};
        Completer<NodeForceProbeAttempt> pending = *inFlight[size_t(i)];
        for (;;) {
            const NodeForceProbeAttempt attempt = co_await pending;
            // An overtaken round ends without a winner, though the nodes already failed or skipped
            // stay in the result.
            if (!stillCurrent()) {
                out.untested.clear();
                co_return out;
            }
            if (attempt.verdict == NodeForceProbeVerdict::pass) {
                out.winner = node;
                co_return out;
            }
            if (attempt.verdict == NodeForceProbeVerdict::fail) {
                out.failed.append(node);
                break;
            }
            if (attempt.verdict == NodeForceProbeVerdict::skip) {
                out.skipped.append(node);
                break;
            }
            // The coming wait is counted in: at 57 s with 4 s to wait the round stops. This
            // candidate and all after it are returned as untested, even if a probe started ahead
            // has already finished.
            if (Clock::instance().monotonic() - began + wait >= kNodeForceRoundLimit) {
                out.untested = candidates.mid(i);
                co_return out;
            }
            if (retryNotice) retryNotice(node, wait, attempt);
            co_await sleepFor(wait);
            if (!stillCurrent()) {
                out.untested.clear();
                co_return out;
            }
            pending = startProbe(probe, node);
            wait = std::min(wait * 2, milliseconds(4000));
        }
    }
    co_return out;
}

// A success stands whatever the core layer reports. A failure with `coreLayerFailure` set is not
// held against the node: it becomes untested, with "probe_failed" if no reason was given, and is
// retried.
NodeForceProbeAttempt nodeForceAttemptOf(bool coreLayerFailure, std::optional<bool> ok, QString why) {
    if (ok == true) return {NodeForceProbeVerdict::pass, QString()};
    if (why.isEmpty()) why = ok.has_value() ? u"probe_failed"_s : u"inconclusive"_s;
    if (!ok.has_value() || coreLayerFailure) return {NodeForceProbeVerdict::untested, why};
    return {NodeForceProbeVerdict::fail, why};
}

// One untested node outweighs any failures, since the round then proves nothing final. "excluded"
// remains when nodes were only skipped or there were none.
QString nodeForceFallbackErr(const NodeForceProbeOutcome &outcome) {
    if (!outcome.untested.isEmpty()) return u"inconclusive"_s;
    if (!outcome.failed.isEmpty()) return u"all_failed"_s;
    return u"excluded"_s;
}
