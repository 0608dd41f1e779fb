// The connect flow's record: phases, notices only on real transitions, and
// tokens that drop outdated work.

#include "manager/connect_flow/connect_flow_model.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using namespace std::chrono_literals;
using S = ConnectStepStatus;
using Id = ConnectStepId;
using P = ConnectFlowPhase;

namespace {

// Keeps the flow's notices in arrival order, so a test can also check that nothing more was sent.
// The fail reason given to onStep is dropped.
struct Recorder final : ConnectFlowNotices {
    struct Step {
        Id id;
        S status;
        qint64 elapsed;
    };
    int begins = 0;
    std::vector<Step> steps;
    std::vector<std::pair<P, qint64>> finishes;
    std::vector<std::pair<qint64, int>> idles;
    void onFlowBegin() override { ++begins; }
    void onStep(Id id, S status, qint64 elapsed, std::optional<ConnectFailReason>) override {
        steps.push_back({id, status, elapsed});
    }
    void onFlowFinish(P phase, qint64 ms) override { finishes.emplace_back(phase, ms); }
    void onFlowIdle(qint64 ms, int rounds) override { idles.emplace_back(ms, rounds); }
};

// Ids are handed out by position from 0, so the third status gets the id whose value is 2.
QList<ConnectStepState> stepsOf(std::initializer_list<S> statuses) {
    QList<ConnectStepState> out;
    int i = 0;
    for (S s : statuses) {
        ConnectStepState st;
        st.id = static_cast<Id>(i++);
        st.status = s;
        out.append(st);
    }
    return out;
}

// The clock stands before the flow because members are built in order of declaration and the flow
// takes the clock in its initializer.
struct FlowFixture : ::testing::Test {
    pelko::testing::FakeClock clock;
    ConnectFlow flow{clock};
    Recorder rec;
    FlowFixture() { flow.manager = &rec; }
    int begin(bool enhanced = false) {
        ConnectRoundOptions o;
        o.enhanced = enhanced;
        return flow.begin(o);
    }
};

}  // namespace

TEST(ConnectPhase, FollowsTheStepTable) {
    // The flag says whether the round is over. An ok, ok, ok, pending list fails once it is; a
    // fail settles the phase without the flag, and an empty list is checking or failed by the flag
    // alone.
    const std::vector<std::tuple<QList<ConnectStepState>, bool, P>> cases = {
        {stepsOf({S::ok, S::fail, S::pending}), false, P::failed},
        {stepsOf({S::ok, S::ok, S::ok, S::warn}), false, P::degraded},
        {stepsOf({S::ok, S::ok, S::ok, S::ok}), false, P::connected},
        {stepsOf({S::ok, S::ok, S::running, S::pending}), false, P::checking},
        {stepsOf({S::ok, S::ok, S::ok, S::pending}), true, P::failed},
        {stepsOf({S::ok, S::warn, S::ok}), true, P::degraded},
        {{}, false, P::checking},
        {{}, true, P::failed},
    };
    for (const auto &[steps, done, want] : cases) EXPECT_EQ(connectPhaseOf(steps, done), want);
}

TEST_F(FlowFixture, BeginPublishesThePendingStepsOfTheMode) {
    begin(true);
    QList<Id> ids;
    for (const auto &s : flow.state().steps) {
        ids.append(s.id);
        EXPECT_EQ(s.status, S::pending);
    }
    EXPECT_EQ(ids, (QList<Id>{Id::core, Id::adapterAuth, Id::adapterUp, Id::nodeReach, Id::dataFlow}));
    EXPECT_EQ(flow.state().phase, P::checking);
    // A second begin needs no finish in between: it replaces the five enhanced steps with the four
    // of the other mode and counts as round 2.
    begin(false);
    EXPECT_EQ(flow.state().steps.size(), 4);
    EXPECT_EQ(flow.state().steps[1].id, Id::proxyApply);
    EXPECT_EQ(flow.round(), 2);
    EXPECT_EQ(rec.begins, 2);
}

TEST_F(FlowFixture, StepNoticesComeOnlyOnRealTransitionsWithTheirTimes) {
    const int t = begin();
    clock.advance(100ms);
    flow.setStep(t, Id::proxyApply, S::running);
    flow.setStep(t, Id::proxyApply, S::running);
    clock.advance(250ms);
    ConnectStepExtras first;
    first.detail = QStringLiteral("a");
    flow.setStep(t, Id::proxyApply, S::ok, first);
    ConnectStepExtras second;
    second.detail = QStringLiteral("b");
    // Going from ok to ok is no transition, so it sends no notice, yet the new extras still
    // replace the earlier ones.
    flow.setStep(t, Id::proxyApply, S::ok, second);
    flow.setStep(t, Id::core, S::ok);  // never ran: timed from the round's begin
    // Five calls leave two notices, since going to running sends none either. proxyApply ran from
    // 100 ms to 350 ms, hence 250.
    ASSERT_EQ(rec.steps.size(), 2u);
    EXPECT_EQ(rec.steps[0].id, Id::proxyApply);
    EXPECT_EQ(rec.steps[0].elapsed, 250);
    EXPECT_EQ(rec.steps[1].id, Id::core);
    EXPECT_EQ(rec.steps[1].elapsed, 350);
    EXPECT_EQ(flow.state().steps[1].detail, QStringLiteral("b"));
}

TEST_F(FlowFixture, AnOutdatedTokenChangesNothing) {
    const int old = begin();
    const int current = begin();
    ASSERT_NE(old, current);
    // Copied by value, so the comparison below is against the state as it was before the outdated
    // calls.
    const auto before = flow.state();
    flow.setStep(old, Id::core, S::fail);
    flow.finish(old);
    EXPECT_EQ(flow.state(), before);
    EXPECT_TRUE(rec.steps.empty());
    EXPECT_TRUE(rec.finishes.empty());
}

TEST_F(FlowFixture, SettlesBeforeFinishAndFinishFailsAnUnsettledRound) {
    const int t = begin();
    for (Id id : {Id::core, Id::proxyApply, Id::nodeReach}) flow.setStep(t, id, S::ok);
    EXPECT_EQ(flow.state().phase, P::checking);
    // The last pending step held the phase at checking. Its result settles the phase without
    // finish, and a later result for the same step settles it anew.
    flow.setStep(t, Id::dataFlow, S::warn);
    EXPECT_EQ(flow.state().phase, P::degraded);
    flow.setStep(t, Id::dataFlow, S::ok);
    EXPECT_EQ(flow.state().phase, P::connected);

    const int next = begin();
    flow.setStep(next, Id::core, S::ok);
    clock.advance(40ms);
    flow.finish(next);
    EXPECT_EQ(flow.state().phase, P::failed);
    // The first round reached connected but was not finished, so the one notice belongs to the
    // second: settling through setStep sends no finish notice.
    ASSERT_EQ(rec.finishes.size(), 1u);
    EXPECT_EQ(rec.finishes[0].second, 40);  // the attempt watch runs across rounds
}

TEST_F(FlowFixture, MarkIdleClosesTheAttemptAndAdvancesTheToken) {
    const int before = flow.token();
    // With no attempt open, the idle notice carries -1 ms and 0 rounds, and the token still moves
    // on by one.
    flow.markIdle();
    EXPECT_EQ(rec.idles.back(), std::make_pair(qint64(-1), 0));
    EXPECT_EQ(flow.token(), before + 1);

    ConnectRoundOptions o;
    o.userInitiated = true;
    const int t = flow.begin(o);
    flow.begin(ConnectRoundOptions{});
    EXPECT_TRUE(flow.userInitiated());  // the first round's choice holds
    flow.clickCaptured = true;
    clock.advance(1500ms);
    flow.markIdle();
    EXPECT_EQ(rec.idles.back(), std::make_pair(qint64(1500), 2));
    EXPECT_FALSE(flow.clickCaptured);
    EXPECT_EQ(flow.state(), ConnectFlowState{});
    // Both the second begin and markIdle have outdated t, so the cleared state stays empty.
    flow.setStep(t, Id::core, S::ok);
    EXPECT_TRUE(flow.state().steps.isEmpty());
}
