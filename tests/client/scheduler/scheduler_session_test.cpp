/*
 * Exercises how a session accepts, refuses and orders scheduler replies, and how the selection
 * answers from version-1 hints or version-2 rules. Most session tests follow one path: a ticket is
 * begun for the current context, a JSON reply is built from an assignment, a policy or both, and
 * the session judges the pair; the test then reads back the scope key, active policy or server
 * time. Reply helpers read the live context, so what is built before a network rotation is stale
 * after it. The hint tests feed their JSON straight in, except one that goes through a ticket and
 * the session.
 */
#include "manager/scheduler/scheduler_selection.h"
#include "manager/scheduler/scheduler_session.h"
#include "manager/scheduler/scheduler_text.h"

#include "scheduler_fixtures.h"
#include "support/fake_clock.h"
#include "support/task_await.h"

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using namespace schedfix;
using pelko::testing::FakeClock;

namespace {

// Members are built in declaration order, so the fake clock exists before `now` is read and before
// the session is constructed.
class SessionTest : public ::testing::Test {
protected:
    FakeClock clock;
    // A snapshot that does not follow the clock. A test that advances the clock adds the same
    // seconds here, or the server_time it sends drifts towards the 120 s limit.
    qint64 now = scheduler::wallSeconds();
    SchedulerSession session;

    std::string ctx() const { return session.schedulerContext().toStdString(); }
    // Reads the context at the moment of the call, so the result stops matching once the session
    // changes its context. Tests use this to make stale replies.
    Json assignment(int revision = 1, const std::string &cohort = "c1") const {
        return Json{
            {"revision", revision}, {"v", 1}, {"context", ctx()}, {"server_time", now}, {"scope", scope(cohort)}};
    }
    // A null argument leaves its key out, which stands for a reply without that part. A malformed
    // value such as an empty array is not null and is still sent, which the not_a_map row depends
    // on.
    Json reply(const Json &assignmentValue, const Json &policy = Json()) const {
        Json r = Json::object();
        if (!assignmentValue.is_null()) r["scheduler_assignment"] = assignmentValue;
        if (!policy.is_null()) r["scheduler_v2"] = policy;
        return r;
    }
    // Begins a new request on each call, so the order of these calls decides which of two replies
    // counts as the older one.
    SchedulerRequestTicket ticket() { return session.beginRequest(session.schedulerContext()); }
};

struct AssignmentCase {
    const char *name;
    // Edits an otherwise valid assignment in place, so a row shows the effect of one change. The
    // time is passed in because the lambdas have no access to the fixture.
    std::function<void(Json &, qint64 now)> change;
    bool accepted;
};

class AssignmentTable : public SessionTest, public ::testing::WithParamInterface<AssignmentCase> {};

TEST_P(AssignmentTable, validatesTheAssignment) {
    Json a = assignment();
    GetParam().change(a, now);
    EXPECT_EQ(session.accept(reply(a), ticket()), GetParam().accepted);
    // In a fresh session the scope key must agree with the verdict: a refused assignment may not
    // leave a scope behind.
    EXPECT_EQ(session.scopeKey().has_value(), GetParam().accepted);
}

// The rows sit on the limits: 120 s of clock difference passes in either direction and 121 s does
// not. The large revision is 2^53 itself, so that bound is exclusive. One scope entry too many is
// refused just like one too few.
INSTANTIATE_TEST_SUITE_P(
    Session, AssignmentTable,
    ::testing::Values(
        AssignmentCase{"valid", [](Json &, qint64) {}, true},
        AssignmentCase{"clock_120s_ahead", [](Json &a, qint64 n) { a["server_time"] = n + 120; }, true},
        AssignmentCase{"clock_120s_behind", [](Json &a, qint64 n) { a["server_time"] = n - 120; }, true},
        AssignmentCase{"clock_121s_ahead", [](Json &a, qint64 n) { a["server_time"] = n + 121; }, false},
        AssignmentCase{"clock_121s_behind", [](Json &a, qint64 n) { a["server_time"] = n - 121; }, false},
        AssignmentCase{"revision_above_2_pow_53", [](Json &a, qint64) { a["revision"] = 9007199254740992LL; }, false},
        AssignmentCase{"negative_revision", [](Json &a, qint64) { a["revision"] = -1; }, false},
        AssignmentCase{"v_2", [](Json &a, qint64) { a["v"] = 2; }, false},
        AssignmentCase{"other_context", [](Json &a, qint64) { a["context"] = hex32(1); }, false},
        AssignmentCase{"six_scope_entries", [](Json &a, qint64) { a["scope"]["x"] = "y"; }, false},
        AssignmentCase{"missing_scope_key", [](Json &a, qint64) { a["scope"].erase("asn"); }, false},
        AssignmentCase{"number_in_scope", [](Json &a, qint64) { a["scope"]["asn"] = 3320; }, false},
        AssignmentCase{"other_platform", [](Json &a, qint64) { a["scope"]["platform"] = "linux"; }, false},
        AssignmentCase{"other_brand", [](Json &a, qint64) { a["scope"]["brand"] = "x"; }, false},
        AssignmentCase{"empty_cohort", [](Json &a, qint64) { a["scope"]["cohort"] = ""; }, false},
        AssignmentCase{"not_a_map", [](Json &a, qint64) { a = Json::array(); }, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SessionTest, replyOfAnOlderContextOrSequenceIsDropped) {
    const SchedulerRequestTicket beforeRotation = ticket();
    const Json oldAssignment = assignment();
    session.rotateNetwork();
    // Both the ticket and the assignment carry the context from before the rotation, so the reply
    // must leave no trace.
    EXPECT_FALSE(session.accept(reply(oldAssignment), beforeRotation));
    EXPECT_FALSE(session.scopeKey());

    const SchedulerRequestTicket a = ticket();
    const SchedulerRequestTicket b = ticket();
    EXPECT_TRUE(session.accept(reply(assignment()), b));
    // Ticket b was begun after a and its reply is already applied, so a's reply comes too late
    // although its assignment is the same.
    EXPECT_FALSE(session.accept(reply(assignment()), a));
    EXPECT_FALSE(session.acceptLegacyTicket(a));
    // Having been used once does not spend a ticket: b still counts as current, while a has been
    // overtaken.
    EXPECT_TRUE(session.acceptLegacyTicket(b));
}

// With revision 5 held, 4 is too old, and 5 with another cohort contradicts what is held.
// Repeating 5 unchanged is fine, and 6 may bring a new cohort.
TEST_F(SessionTest, assignmentRevisionAndCohortRules) {
    ASSERT_TRUE(session.accept(reply(assignment(5)), ticket()));
    EXPECT_FALSE(session.accept(reply(assignment(4)), ticket()));
    EXPECT_FALSE(session.accept(reply(assignment(5, "c2")), ticket()));
    clock.advance(30s);
    now += 30;
    EXPECT_TRUE(session.accept(reply(assignment(5)), ticket()));
    // Repeating the same revision still has an effect: it moves the server time on by the 30 s
    // added above.
    EXPECT_EQ(session.lastServerTime(), now);
    EXPECT_TRUE(session.accept(reply(assignment(6, "c2")), ticket()));
}

TEST_F(SessionTest, policiesFollowTheHeldScope) {
    // A policy alone while no scope is held is taken; the scope key stays none.
    EXPECT_TRUE(session.accept(reply(Json(), activePolicy(now, 1, ctx())), ticket()));
    // Authority and scope are separate: a policy alone gives version-2 authority without setting a
    // scope key.
    EXPECT_FALSE(session.scopeKey());
    EXPECT_TRUE(session.hasV2Authority());
    ASSERT_TRUE(session.activePolicy());

    // The first scope key replaces the policy taken without one; the server
    // sends it again under the scope.
    ASSERT_TRUE(session.accept(reply(assignment()), ticket()));
    // The reply was accepted, yet the policy is gone, so a true result does not imply an active
    // policy.
    EXPECT_FALSE(session.activePolicy());
    ASSERT_TRUE(session.accept(reply(assignment(), activePolicy(now, 1, ctx())), ticket()));
    // Without an assignment while a scope is held: refused, even with a valid policy.
    EXPECT_FALSE(session.accept(reply(Json(), activePolicy(now, 1, ctx())), ticket()));
    // A policy of another scope than the held one: refused.
    Json other = activePolicy(now, 1, ctx());
    // Context and revision stay valid, so the cohort is the sole reason for the refusal.
    other["scope"] = scope("c2");
    EXPECT_FALSE(session.accept(reply(assignment(), other), ticket()));

    // A changed scope drops the active policy even without a new one.
    const auto active = session.activePolicy();
    // Also shows that the two refused replies above left the installed policy in place.
    ASSERT_TRUE(active);
    EXPECT_TRUE(session.accept(reply(assignment(2, "c2")), ticket()));
    EXPECT_FALSE(session.activePolicy());
    // Asked through the handle taken before the change, since the session no longer offers this
    // policy.
    EXPECT_EQ(active->status(), u"pending_context"_s);
}

// The two parts of a reply are judged apart. A false result caused by the policy does not roll
// back the assignment that came with it.
TEST_F(SessionTest, invalidPolicyLeavesTheAssignmentApplied) {
    Json bad = activePolicy(now, 1, ctx());
    bad["revision"] = 0;
    EXPECT_FALSE(session.accept(reply(assignment(), bad), ticket()));
    EXPECT_TRUE(session.scopeKey());
    EXPECT_FALSE(session.activePolicy());
}

TEST_F(SessionTest, atMost128ScopesAreHeld) {
    for (int i = 0; i < SchedulerSession::kMaxPolicies; ++i) {
        Json p = activePolicy(now, 1, ctx());
        // A cohort of its own (c0 to c127) makes each policy a separate scope. No assignment is
        // sent, because a held scope would refuse policies of other scopes.
        p["scope"] = scope(QString(u"c"_s + QString::number(i)).toStdString());
        ASSERT_TRUE(session.accept(reply(Json(), p), ticket())) << i;
    }
    Json extra = activePolicy(now, 1, ctx());
    extra["scope"] = scope("c128");
    // c0 to c127 fill the 128 places, so c128 would be the 129th scope.
    EXPECT_FALSE(session.accept(reply(Json(), extra), ticket()));
    Json again = activePolicy(now, 1, ctx());
    again["scope"] = scope("c3");
    again["revision"] = 2;
    // c3 already has a place, so a newer revision replaces its policy even when the table is full,
    // and the count stays at 128.
    EXPECT_TRUE(session.accept(reply(Json(), again), ticket()));
    EXPECT_EQ(session.policyCount(), 128);
}

TEST_F(SessionTest, newAccountStartsOverAndNetworkChangeKeepsAuthority) {
    session.bindAccount(7);
    ASSERT_TRUE(session.accept(reply(assignment(), activePolicy(now, 1, ctx())), ticket()));
    const QString context = session.schedulerContext();
    // Binding the same account again must change nothing; a new context here would make replies in
    // flight stale.
    session.bindAccount(7);
    EXPECT_EQ(session.schedulerContext(), context);

    session.rotateNetwork();
    EXPECT_NE(session.schedulerContext(), context);
    // The rotation drops the active policy and the server time with the old context but keeps
    // version-2 authority. Binding another account below drops the authority too.
    EXPECT_TRUE(session.hasV2Authority());
    EXPECT_FALSE(session.activePolicy());
    EXPECT_EQ(session.lastServerTime(), 0);

    session.bindAccount(8);
    EXPECT_FALSE(session.hasV2Authority());
    EXPECT_TRUE(scheduler::isHex32(session.schedulerContext()));
}

TEST_F(SessionTest, policyCheckedInAWorkerIsJudgedLikeAnyOther) {
    auto acceptInWorker = [this](const Json &r, const SchedulerRequestTicket &t) {
        auto task = session.acceptInWorker(r, t);
        return awaitTask(task);
    };
    Json bad = activePolicy(now, 1, ctx());
    // A weight of 2 makes the policy invalid, so the worker path must give the same split result
    // as accept: policy refused, assignment kept.
    bad["nodes"][0]["weight"] = 2;
    EXPECT_FALSE(acceptInWorker(reply(assignment(), bad), ticket()));
    EXPECT_TRUE(session.scopeKey());  // the assignment stays applied
    EXPECT_FALSE(session.activePolicy());

    EXPECT_TRUE(acceptInWorker(reply(assignment(), activePolicy(now, 512, ctx())), ticket()));
    ASSERT_TRUE(session.activePolicy());
    // Looks up a high-numbered node of the large policy, to show that the rules arrive beyond the
    // first few.
    EXPECT_TRUE(session.activePolicy()->ruleFor(QString::fromStdString(hex32(511))));

    // A newer reply applied while the older one was being checked wins.
    const SchedulerRequestTicket older = ticket();
    // The check is started but not awaited, so the accept on the next line, with a later ticket
    // and revision 3, is applied in between. The older result must then be refused on completion.
    auto checking = session.acceptInWorker(reply(assignment(2), activePolicy(now, 1, ctx())), older);
    EXPECT_TRUE(session.accept(reply(assignment(3)), ticket()));
    EXPECT_FALSE(awaitTask(checking));
}

TEST(SchedulerCapabilities, announcesTheFiveFeatures) {
    // QStringList compares by position, so the order of the features is fixed here as well as
    // their names.
    EXPECT_EQ(SchedulerCapabilities::forPlatform(),
              (QStringList{u"scheduler-v1"_s, u"network-observation-v1"_s, u"scheduler-v2"_s, u"scheduler-cohort-v1"_s,
                           u"scheduler-routes-v1"_s}));
}

// ---- version-1 hints and the selection facade ----

struct HintCase {
    const char *name;
    Json scheduler;
    bool applied;
    // Read just for rows that expect the hint to be applied; the refused rows carry 0.
    qint64 ttlSeconds;
};

class HintTable : public ::testing::TestWithParam<HintCase> {
protected:
    FakeClock clock;
};

TEST_P(HintTable, readsTheLegacyHint) {
    SchedulerHint hint;
    hint.ingest(Json{{"scheduler", GetParam().scheduler}});
    // An expiry of 0 stands for no hint.
    EXPECT_EQ(hint.expiryMs() != 0, GetParam().applied);
    if (GetParam().applied) {
        // The fake clock is not advanced between ingest and this line, so the lifetime can be
        // compared to the exact millisecond.
        EXPECT_EQ(hint.expiryMs() - scheduler::wallMilliseconds(), GetParam().ttlSeconds * 1000);
    }
}

Json hintWith(const Json &extra) {
    Json h = {{"weights", {{"a", 0.5}}}, {"avoid", {"b"}}};
    // update replaces whole top-level keys, so a row that gives weights drops the default ones.
    // Called with {}, the argument is null and the default hint is returned unchanged.
    if (extra.is_object()) h.update(extra);
    return h;
}

// A ttl is cut to whole seconds and held between 30 and 3600, with 300 when absent; a null ttl
// refuses the whole hint instead of falling back to 300. An empty array passes as empty weights,
// but a filled one does not.
INSTANTIATE_TEST_SUITE_P(
    Hint, HintTable,
    ::testing::Values(HintCase{"defaults", hintWith({}), true, 300},
                      HintCase{"ttl_10_gives_30", hintWith({{"ttl", 10}}), true, 30},
                      HintCase{"ttl_7200_gives_3600", hintWith({{"ttl", 7200}}), true, 3600},
                      HintCase{"ttl_45_9_gives_45", hintWith({{"ttl", 45.9}}), true, 45},
                      HintCase{"ttl_null_ignores_hint", hintWith({{"ttl", nullptr}}), false, 0},
                      HintCase{"v_1", hintWith({{"v", 1}}), true, 300},
                      HintCase{"v_2_ignores_hint", hintWith({{"v", 2}}), false, 0},
                      HintCase{"empty_array_weights", hintWith({{"weights", Json::array()}}), true, 300},
                      HintCase{"non_empty_array_weights", hintWith({{"weights", {0.5}}}), false, 0},
                      HintCase{"avoid_missing", Json{{"weights", Json::object()}}, false, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SchedulerHint, skipsBadEntriesAndNotifiesOnlyOnChange) {
    FakeClock clock;
    SchedulerHint hint;
    // Bad entries are skipped one by one without refusing the hint: 1.5 and -0.1 lie outside 0 to
    // 1, and the others have an empty name or a wrong type.
    const Json r = {
        {"scheduler",
         {{"weights", {{"a", 0.5}, {"b", 1.5}, {"c", -0.1}, {"", 0.3}, {"d", "x"}}}, {"avoid", {"e", "", 3}}}}};
    hint.ingest(r);
    EXPECT_EQ(hint.changes().value(), 1);
    EXPECT_EQ(hint.weightOf(u"a"_s), 0.5);
    EXPECT_EQ(hint.weightOf(u"b"_s), std::nullopt);
    EXPECT_EQ(hint.weightOf(u"c"_s), std::nullopt);
    EXPECT_TRUE(hint.isAvoided(u"e"_s));
    hint.ingest(r);
    EXPECT_EQ(hint.changes().value(), 1);
    clock.advance(300s);
    // The hint stops counting at exactly 300 s, the default lifetime, before pruneExpired has run.
    EXPECT_FALSE(hint.hasHint());
    hint.pruneExpired();
    EXPECT_EQ(hint.changes().value(), 2);
}

TEST_F(SessionTest, legacyHintNeedsACurrentTicketAndAlwaysRaisesTheSelection) {
    SchedulerHint hint;
    SchedulerSelection selection(hint, [this] { return session.hasV2Authority(); }, {});
    const Json r = {{"scheduler", hintWith({})}};
    const SchedulerRequestTicket older = ticket();
    const SchedulerRequestTicket newer = ticket();
    ingestLegacySchedulerHint(r, newer, session, selection);
    ingestLegacySchedulerHint(r, newer, session, selection);
    // The second identical hint still raises the selection's counter, while the hint's own counter
    // moves on real changes alone and stays at 1.
    EXPECT_EQ(selection.changes().value(), 2);
    EXPECT_EQ(hint.changes().value(), 1);
    // Emptied first, so that a hint let in by the older ticket would show up in hasHint.
    hint.clear();
    ingestLegacySchedulerHint(r, older, session, selection);
    EXPECT_FALSE(hint.hasHint());
    EXPECT_EQ(selection.changes().value(), 2);
}

TEST(SchedulerSelection, answersFromInstalledRulesUnderVersion2Authority) {
    FakeClock clock;
    SchedulerHint hint;
    hint.ingest(Json{{"scheduler", hintWith({})}});
    bool v2 = false;
    SchedulerNodeRule excluded;
    excluded.hardExclude = true;
    // Authority is read through the callback when a question is asked, so flipping `v2` below
    // switches the same object over without rebuilding it.
    SchedulerSelection selection(
        hint, [&v2] { return v2; },
        [&excluded](const QString &n) {
            return n == u"a"_s || n == u"b"_s ? std::optional<SchedulerNodeRule>(excluded) : std::nullopt;
        });
    EXPECT_EQ(selection.weightOf(u"a"_s), 0.5);  // from the hint
    EXPECT_TRUE(selection.isAvoided(u"b"_s));
    EXPECT_FALSE(selection.isHardExcluded(u"a"_s));
    EXPECT_EQ(selection.firstAllowed({u"a"_s, u"b"_s, u"c"_s}), u"a"_s);

    v2 = true;
    EXPECT_TRUE(selection.hasHint());
    // Under version 2 the hint no longer answers. A node without a rule has no weight and is not
    // excluded, which makes c the first allowed one.
    EXPECT_EQ(selection.weightOf(u"c"_s), std::nullopt);  // no installed rule
    EXPECT_FALSE(selection.isAvoided(u"b"_s));
    EXPECT_FALSE(selection.isHardExcluded(u"c"_s));
    EXPECT_EQ(selection.firstAllowed({u"a"_s, u"b"_s, u"c"_s}), u"c"_s);
    // When all candidates are hard excluded, the answer is none instead of the least bad node.
    EXPECT_EQ(selection.firstAllowed({u"a"_s, u"b"_s}), std::nullopt);
}

}  // namespace
