/*
 * Decides how a round of connect checks ended and passes on terminal records without repeats.
 * connectTerminalOf tests success first, then unknown, then failure, so a degraded phase is a
 * failure only when neither earlier test claims it. ConnectTerminalEmitter remembers what it sent
 * until reset() starts it afresh.
 */
#include "common/analytics/connect_terminal.h"

#include <algorithm>

using namespace Qt::StringLiterals;

bool connectTerminalIsSuccess(ConnectFlowPhase phase, const QList<ConnectStepState> &steps) {
    if (phase == ConnectFlowPhase::connected) return true;
    if (phase != ConnectFlowPhase::degraded) return false;
    const auto dataFlow = std::find_if(steps.cbegin(), steps.cend(),
                                       [](const ConnectStepState &s) { return s.id == ConnectStepId::dataFlow; });
    // A degraded connection still counts as success when no dataFlow step is listed or that step
    // is ok.
    return dataFlow == steps.cend() || dataFlow->status == ConnectStepStatus::ok;
}

bool connectTerminalIsUnknown(ConnectFlowPhase phase, const QList<ConnectStepState> &steps) {
    if (connectTerminalIsSuccess(phase, steps) || phase != ConnectFlowPhase::degraded) return false;
    return std::any_of(steps.cbegin(), steps.cend(), [](const ConnectStepState &s) {
        return s.id == ConnectStepId::dataFlow && s.reason == ConnectFailReason::dataInconclusive;
    });
}

ConnectTerminal connectTerminalOf(ConnectFlowPhase phase, const QList<ConnectStepState> &steps) {
    if (connectTerminalIsSuccess(phase, steps)) return ConnectTerminal::success;
    if (connectTerminalIsUnknown(phase, steps)) return ConnectTerminal::unknown;
    if (phase == ConnectFlowPhase::failed || phase == ConnectFlowPhase::degraded) return ConnectTerminal::failure;
    return ConnectTerminal::undecided;
}

ConnectTerminalEmitter::ConnectTerminalEmitter(Emit emit) : _emit(std::move(emit)) {}

bool ConnectTerminalEmitter::firstFor(int round, const QString &step) {
    // Keys look like "2:conn_failed", so a retry in round 3 can report again while round 2 cannot.
    const QString key = QString::number(round) + u':' + step;
    if (_emitted.contains(key)) return false;
    _emitted.insert(key);
    return true;
}

void ConnectTerminalEmitter::onFinish(qint64 elapsedMs, ConnectFlowPhase phase, int round, ConnectTerminal terminal) {
    // A success ends reporting until reset(); a failure does not, so a later round can still emit
    // conn_done.
    if (terminal == ConnectTerminal::undecided || _done) return;
    if (terminal == ConnectTerminal::success) {
        _done = true;
        _emit(u"conn_done"_s, ReportOutcome::ok, round, elapsedMs, phase);
        return;
    }
    const bool failure = terminal == ConnectTerminal::failure;
    const QString step = failure ? u"conn_failed"_s : u"conn_unknown"_s;
    if (firstFor(round, step))
        _emit(step, failure ? ReportOutcome::fail : ReportOutcome::skip, round, elapsedMs, phase);
}

void ConnectTerminalEmitter::onAbandon(qint64 elapsedMs, int round) {
    // A conn_failed from an earlier round also suppresses this record, because hasTerminal() looks
    // at the whole attempt.
    if (hasTerminal() || round <= 0) return;
    if (firstFor(round, u"conn_unknown"_s))
        _emit(u"conn_unknown"_s, ReportOutcome::cancel, round, elapsedMs, ConnectFlowPhase::idle);
}

void ConnectTerminalEmitter::reset() {
    _done = false;
    _emitted.clear();
}
