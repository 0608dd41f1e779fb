/*
 * Checks how the state of a connect attempt turns into reports. A phase and its steps are
 * classified as a terminal, and the emitter turns a series of terminals into at most one failure
 * and one unknown per round, until a success closes the attempt. The emitter remembers what it has
 * sent, so the order of calls matters and reset must come between attempts. The remaining tests
 * cover the analytics result built from the same state and the fixed texts given to failure
 * reasons.
 */
#include "common/analytics/connect_funnel.h"
#include "common/analytics/connect_outcome.h"
#include "common/analytics/connect_terminal.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Phase = ConnectFlowPhase;
using Id = ConnectStepId;
using Status = ConnectStepStatus;
using Reason = ConnectFailReason;

namespace {

// Without a reason the step carries none, which is a case of its own: a failed step may be blamed
// with an unknown cause.
ConnectStepState stepOf(Id id, Status status, std::optional<Reason> reason = std::nullopt) {
    ConnectStepState s;
    s.id = id;
    s.status = status;
    s.reason = reason;
    return s;
}

// Gives failed comparisons a readable word instead of a number. There is no default branch, so a
// compiler that warns about unhandled enumerators can point out a new one.
const char *terminalName(ConnectTerminal t) {
    switch (t) {
    case ConnectTerminal::success:
        return "success";
    case ConnectTerminal::failure:
        return "failure";
    case ConnectTerminal::undecided:
        return "undecided";
    case ConnectTerminal::unknown:
        return "unknown";
    }
    return "?";
}

// One call of the emitter's callback. The defaulted comparison covers each field, so the list
// checks below also catch a wrong round, time or phase.
struct Emitted {
    QString step;
    ReportOutcome outcome;
    int round;
    qint64 elapsedMs;
    Phase phase;
    friend bool operator==(const Emitted &, const Emitted &) = default;
};

}  // namespace

TEST(ConnectTerminal, Classification) {
    const auto core = stepOf(Id::core, Status::ok);
    // Connected and failed settle the result whatever the data-flow step says; degraded depends on
    // the first data-flow step. There, a missing or passed check is a success, an inconclusive one
    // is unknown and a frozen one is a failure.
    const struct {
        const char *name;
        Phase phase;
        QList<ConnectStepState> steps;
        ConnectTerminal expected;
    } cases[] = {
        {"connected",
         Phase::connected,
         {core, stepOf(Id::dataFlow, Status::fail, Reason::dataFrozen)},
         ConnectTerminal::success},
        {"degraded, data flows",
         Phase::degraded,
         {stepOf(Id::nodeReach, Status::warn), stepOf(Id::dataFlow, Status::ok)},
         ConnectTerminal::success},
        {"degraded, no data-flow check",
         Phase::degraded,
         {stepOf(Id::proxyApply, Status::warn)},
         ConnectTerminal::success},
        {"degraded, data inconclusive",
         Phase::degraded,
         {core, stepOf(Id::dataFlow, Status::fail, Reason::dataInconclusive)},
         ConnectTerminal::unknown},
        {"degraded, data frozen",
         Phase::degraded,
         {core, stepOf(Id::dataFlow, Status::fail, Reason::dataFrozen)},
         ConnectTerminal::failure},
        {"degraded, only the first data-flow step counts",
         Phase::degraded,
         {stepOf(Id::dataFlow, Status::ok), stepOf(Id::dataFlow, Status::fail, Reason::dataFrozen)},
         ConnectTerminal::success},
        {"failed, inconclusive data is still a failure",
         Phase::failed,
         {stepOf(Id::dataFlow, Status::fail, Reason::dataInconclusive)},
         ConnectTerminal::failure},
        {"checking", Phase::checking, {stepOf(Id::core, Status::running)}, ConnectTerminal::undecided},
        {"idle", Phase::idle, {}, ConnectTerminal::undecided},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(terminalName(connectTerminalOf(c.phase, c.steps)), terminalName(c.expected)) << c.name;
}

class EmitterTest : public ::testing::Test {
protected:
    // Declared before the emitter, whose callback writes to it, so the list is built first and
    // destroyed last.
    QList<Emitted> emitted;
    ConnectTerminalEmitter emitter{
        [this](const QString &step, ReportOutcome outcome, int round, qint64 ms, Phase phase) {
            emitted.append({step, outcome, round, ms, phase});
        }};
};

TEST_F(EmitterTest, FailuresOncePerRoundThenOneSuccessEndsTheAttempt) {
    // An undecided finish emits nothing and does not count as a terminal.
    emitter.onFinish(10, Phase::checking, 1, ConnectTerminal::undecided);
    EXPECT_FALSE(emitter.hasTerminal());
    emitter.onFinish(100, Phase::failed, 1, ConnectTerminal::failure);
    // Same round, same terminal: dropped. The failure at 200 is reported because it belongs to
    // round 2.
    emitter.onFinish(110, Phase::failed, 1, ConnectTerminal::failure);
    emitter.onFinish(200, Phase::degraded, 2, ConnectTerminal::failure);
    emitter.onFinish(300, Phase::connected, 3, ConnectTerminal::success);
    emitter.onFinish(400, Phase::connected, 3, ConnectTerminal::success);
    // The success in round 3 closed the attempt, so neither a failure in the new round 4 nor the
    // abandon gets through. Eight calls leave three reports.
    emitter.onFinish(500, Phase::failed, 4, ConnectTerminal::failure);
    emitter.onAbandon(600, 4);
    EXPECT_EQ(emitted, (QList<Emitted>{{u"conn_failed"_s, ReportOutcome::fail, 1, 100, Phase::failed},
                                       {u"conn_failed"_s, ReportOutcome::fail, 2, 200, Phase::degraded},
                                       {u"conn_done"_s, ReportOutcome::ok, 3, 300, Phase::connected}}));

    emitter.reset();  // the next attempt reports afresh
    emitter.onFinish(50, Phase::failed, 1, ConnectTerminal::failure);
    // reset clears the emitter but not the test's list: three earlier reports plus this one. Round
    // 1 failed before too, so the fourth entry shows that the rounds were forgotten.
    EXPECT_EQ(emitted.size(), 4);
}

TEST_F(EmitterTest, UnknownAndFailureInOneRound) {
    emitter.onFinish(100, Phase::degraded, 1, ConnectTerminal::unknown);
    emitter.onFinish(150, Phase::degraded, 1, ConnectTerminal::unknown);
    // Unknown and failure are remembered separately: the repeated unknown at 150 is dropped, but
    // the failure in the same round is still reported.
    emitter.onFinish(200, Phase::failed, 1, ConnectTerminal::failure);
    EXPECT_EQ(emitted, (QList<Emitted>{{u"conn_unknown"_s, ReportOutcome::skip, 1, 100, Phase::degraded},
                                       {u"conn_failed"_s, ReportOutcome::fail, 1, 200, Phase::failed}}));
}

TEST_F(EmitterTest, Abandon) {
    // Round 0 emits nothing and also leaves the attempt open, so the next call can still report.
    emitter.onAbandon(900, 0);  // no round ran
    EXPECT_TRUE(emitted.isEmpty());
    emitter.onAbandon(900, 2);
    emitter.onAbandon(950, 2);
    // Abandoning shares the step conn_unknown with an inconclusive finish; the outcome cancel
    // instead of skip tells them apart. onAbandon is given no phase, and idle is reported.
    EXPECT_EQ(emitted, (QList<Emitted>{{u"conn_unknown"_s, ReportOutcome::cancel, 2, 900, Phase::idle}}));

    // Both are needed: reset reopens the emitter, and clear lets the final count start from zero.
    emitter.reset();
    emitted.clear();
    emitter.onFinish(100, Phase::failed, 1, ConnectTerminal::failure);
    emitter.onAbandon(200, 1);  // the attempt already has its terminal
    EXPECT_EQ(emitted.size(), 1);
}

TEST(AnalyticsConnectResult, FromTheFlowState) {
    // One state is changed step by step, so each check inherits whatever the lines before it did
    // not overwrite.
    ConnectFlowState state;
    state.phase = Phase::checking;
    EXPECT_FALSE(analyticsConnectResult(state).has_value());

    state.phase = Phase::failed;
    // Steps that are ok or still running are not blamed, so this failure names neither a step nor
    // a cause.
    state.steps = {stepOf(Id::core, Status::ok), stepOf(Id::nodeReach, Status::running)};
    EXPECT_EQ(analyticsConnectResult(state),
              (AnalyticsConnectResult{AnalyticsConnectOutcome::failure, Phase::failed, std::nullopt, std::nullopt}));

    state.phase = Phase::connected;
    // The first step with a warning or failure is blamed, not the worst: proxyApply only warns but
    // comes before the failed nodeReach. A success can therefore carry a blamed step too.
    state.steps = {stepOf(Id::core, Status::ok), stepOf(Id::proxyApply, Status::warn, Reason::proxyNotApplied),
                   stepOf(Id::nodeReach, Status::fail, Reason::nodeUnreachable)};
    EXPECT_EQ(analyticsConnectResult(state),
              (AnalyticsConnectResult{AnalyticsConnectOutcome::success, Phase::connected, Id::proxyApply,
                                      AnalyticsConnectFailure::proxyNotApplied}));

    state.phase = Phase::degraded;
    state.steps = {stepOf(Id::dataFlow, Status::fail)};  // blamed without a reason
    EXPECT_EQ(analyticsConnectResult(state), (AnalyticsConnectResult{AnalyticsConnectOutcome::failure, Phase::degraded,
                                                                     Id::dataFlow, AnalyticsConnectFailure::unknown}));

    // The phase is still degraded from above; only the reason changes, and it turns the outcome
    // from failure to unknown.
    state.steps = {stepOf(Id::dataFlow, Status::fail, Reason::dataInconclusive)};
    EXPECT_EQ(analyticsConnectResult(state)->outcome, AnalyticsConnectOutcome::unknown);
}

TEST(ConnectFunnel, ReasonsToCodesAndTexts) {
    // One reason has two separate vocabularies: adapterMissing is "tun_not_up" as an error code
    // but "adapter_missing" in analytics. A missing reason gives "unknown" in both.
    const struct {
        std::optional<Reason> reason;
        const char *errCode;
        const char *analyticsReason;
    } cases[] = {
        {Reason::helperNotRunning, "helper_down", "helper_not_running"},
        {Reason::adapterMissing, "tun_not_up", "adapter_missing"},
        {Reason::proxyNotApplied, "proxy_not_applied", "proxy_not_applied"},
        {Reason::nodeUnreachable, "node_unreachable", "node_unreachable"},
        {Reason::dataFrozen, "frozen", "data_frozen"},
        {Reason::tunRouteBroken, "route_not_taken", "tun_route_broken"},
        {Reason::dataInconclusive, "inconclusive", "data_inconclusive"},
        {std::nullopt, "unknown", "unknown"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(connectStepErrCode(c.reason), QString::fromLatin1(c.errCode));
        EXPECT_EQ(analyticsConnectFailureReason(analyticsFailureOf(c.reason)), QString::fromLatin1(c.analyticsReason));
    }
    // Runs over the enum's values instead of a list, so a newly added step is expected to carry no
    // node until it is named here.
    for (auto id : pelko::enumValues<Id>())
        EXPECT_EQ(connectStepCarriesNode(id), id == Id::nodeReach || id == Id::dataFlow)
            << pelko::enumName(id).toStdString();
}
