/*
 * Tests when a server policy is taken in, how long it holds and which rule it gives for a node or
 * route. Most of the work goes through ingest, which either stores the policy or refuses it, after
 * which a test reads status, remaining time or rules from the same state object. The fake clock
 * moves time forward, so expiry happens without waiting. Two tables of cases probe the rules: one
 * changes a valid policy, the other sends two policies of the same revision after each other. The
 * last test is about scopes.
 */
#include "manager/scheduler/scheduler_policy.h"
#include "manager/scheduler/scheduler_text.h"

#include "scheduler_fixtures.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using namespace schedfix;
using pelko::testing::FakeClock;

namespace {

SchedulerScope theScope() { return *SchedulerScope::fromJson(scope()); }
QString q(const std::string &s) { return QString::fromStdString(s); }

class PolicyTest : public ::testing::Test {
protected:
    // Has to come first: members are set up in the order written, so the fake clock is in place
    // when now is read and the state is made.
    FakeClock clock;
    qint64 now = scheduler::wallSeconds();
    std::shared_ptr<SchedulerPolicyState> state = SchedulerPolicyState::create(theScope());
    // Passes the current generation, so a refusal seen through this helper is about the policy
    // itself; an outdated generation has its own test.
    bool ingest(const Json &p) { return state->ingest(p, state->contextGeneration()); }
};

struct ValidationCase {
    const char *name;
    std::function<void(Json &, qint64 now)> change;
    bool accepted;
};

class PolicyValidation : public PolicyTest, public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(PolicyValidation, acceptsOnlyWellFormedPolicies) {
    Json p = activePolicy(now, 2);
    GetParam().change(p, now);
    EXPECT_EQ(ingest(p), GetParam().accepted);
    if (!GetParam().accepted) {
        EXPECT_EQ(state->status(), u"missing"_s);  // nothing changed
    }
}

Json nodes(int n) {
    Json list = Json::array();
    for (int i = 0; i < n; ++i) list.push_back(node(i));
    return list;
}
// All routes belong to node 0, which the base policy has, so a case with many of them turns on the
// count alone.
Json routes(int n) {
    Json list = Json::array();
    for (int i = 0; i < n; ++i) list.push_back(route(i, 0));
    return list;
}

// Limits come in pairs, the last value accepted and the first refused: 120 and 121 s of clock
// difference, 512 and 513 nodes, 2048 and 2049 routes, 96 and 97 characters of policy_version. A
// policy may expire 600 s after its evidence; the evidence is at now - 10, so now + 590 passes and
// now + 591 is refused.
INSTANTIATE_TEST_SUITE_P(
    Policy, PolicyValidation,
    ::testing::Values(
        ValidationCase{"valid", [](Json &, qint64) {}, true},
        ValidationCase{"server_time_120s_ahead", [](Json &p, qint64 n) { p["server_time"] = n + 120; }, true},
        ValidationCase{"server_time_121s_ahead", [](Json &p, qint64 n) { p["server_time"] = n + 121; }, false},
        ValidationCase{"server_time_121s_behind",
                       [](Json &p, qint64 n) {
                           for (const char *k : {"updated_at", "evidence_at", "generated_at"}) p[k] = n - 200;
                           p["server_time"] = n - 121;
                       },
                       false},
        ValidationCase{"updated_at_0", [](Json &p, qint64) { p["updated_at"] = 0; }, false},
        ValidationCase{"updated_at_after_server_time", [](Json &p, qint64 n) { p["updated_at"] = n + 1; }, false},
        ValidationCase{"revision_0", [](Json &p, qint64) { p["revision"] = 0; }, false},
        ValidationCase{"revision_as_text", [](Json &p, qint64) { p["revision"] = "1"; }, false},
        ValidationCase{"v_3", [](Json &p, qint64) { p["v"] = 3; }, false},
        ValidationCase{"other_scope", [](Json &p, qint64) { p["scope"] = scope("c2"); }, false},
        ValidationCase{"other_weight_semantics", [](Json &p, qint64) { p["weight_semantics"] = "abs"; }, false},
        ValidationCase{"512_nodes", [](Json &p, qint64) { p["nodes"] = nodes(512); }, true},
        ValidationCase{"513_nodes", [](Json &p, qint64) { p["nodes"] = nodes(513); }, false},
        ValidationCase{"2048_routes",
                       [](Json &p, qint64) {
                           // Routes and route_semantics come together or not at all; the base
                           // policy has neither, so the case sets both.
                           p["routes"] = routes(2048);
                           p["route_semantics"] = "node_route_min_v1";
                       },
                       true},
        ValidationCase{"2049_routes",
                       [](Json &p, qint64) {
                           p["routes"] = routes(2049);
                           p["route_semantics"] = "node_route_min_v1";
                       },
                       false},
        ValidationCase{"routes_without_semantics", [](Json &p, qint64) { p["routes"] = Json::array(); }, false},
        ValidationCase{"semantics_without_routes",
                       [](Json &p, qint64) { p["route_semantics"] = "node_route_min_v1"; }, false},
        ValidationCase{"route_of_unknown_node",
                       [](Json &p, qint64) {
                           p["routes"] = Json::array({route(1, 77)});
                           p["route_semantics"] = "node_route_min_v1";
                       },
                       false},
        ValidationCase{"duplicate_node", [](Json &p, qint64) { p["nodes"][1]["node_id"] = hex32(0); }, false},
        ValidationCase{"upper_case_node_id",
                       [](Json &p, qint64) { p["nodes"][0]["node_id"] = "ABCDEF0123456789ABCDEF0123456789"; },
                       false},
        ValidationCase{"expires_more_than_600s_after_evidence",
                       [](Json &p, qint64 n) { p["expires_at"] = n - 10 + 601; }, false},
        ValidationCase{"generated_before_evidence", [](Json &p, qint64 n) { p["generated_at"] = n - 11; }, false},
        ValidationCase{"policy_version_96_chars", [](Json &p, qint64) { p["policy_version"] = std::string(96, 'v'); },
                       true},
        ValidationCase{"policy_version_97_chars", [](Json &p, qint64) { p["policy_version"] = std::string(97, 'v'); },
                       false},
        ValidationCase{"policy_version_empty", [](Json &p, qint64) { p["policy_version"] = ""; }, false},
        ValidationCase{"snapshot_id_short", [](Json &p, qint64) { p["snapshot_id"] = hex32(1); }, false},
        ValidationCase{"excluded_with_weight",
                       [](Json &p, qint64) {
                           p["nodes"][0] = excludedNode(0);
                           p["nodes"][0]["weight"] = 0.5;
                       },
                       false},
        ValidationCase{"excluded_and_avoided",
                       [](Json &p, qint64) {
                           p["nodes"][0] = excludedNode(0);
                           // The reason is given as well, so the refusal is about the two flags
                           // being set at once and not about a missing reason.
                           p["nodes"][0]["soft_avoid"] = true;
                           p["nodes"][0]["soft_reasons"] = Json::array({"slow"});
                       },
                       false},
        ValidationCase{"excluded_without_reason",
                       [](Json &p, qint64) {
                           p["nodes"][0] = excludedNode(0);
                           // An exclusion has to be explained. Soft avoidance follows the same
                           // rule, but a soft reason may stand without its flag, where a hard
                           // reason may not.
                           p["nodes"][0]["hard_reasons"] = Json::array();
                       },
                       false},
        ValidationCase{"reason_without_exclusion",
                       [](Json &p, qint64) { p["nodes"][0]["hard_reasons"] = Json::array({"abuse"}); }, false},
        ValidationCase{"avoided_without_reason", [](Json &p, qint64) { p["nodes"][0]["soft_avoid"] = true; }, false},
        ValidationCase{"soft_reason_without_avoidance",
                       [](Json &p, qint64) { p["nodes"][0]["soft_reasons"] = Json::array({"slow"}); }, true},
        ValidationCase{"reason_with_capital",
                       [](Json &p, qint64) {
                           p["nodes"][0] = excludedNode(0);
                           p["nodes"][0]["hard_reasons"] = Json::array({"Bad"});
                       },
                       false},
        ValidationCase{"reason_of_65_chars",
                       [](Json &p, qint64) {
                           p["nodes"][0] = excludedNode(0);
                           p["nodes"][0]["hard_reasons"] = Json::array({std::string(65, 'a')});
                       },
                       false},
        ValidationCase{"weight_above_1", [](Json &p, qint64) { p["nodes"][0]["weight"] = 1.01; }, false},
        ValidationCase{"flag_as_number", [](Json &p, qint64) { p["nodes"][0]["soft_avoid"] = 0; }, false},
        ValidationCase{"missing_with_nodes",
                       [](Json &p, qint64 n) {
                           // Replaces the whole policy, as members that belong to an active one
                           // would be a second reason for refusal.
                           p = inactivePolicy(n, "missing");
                           p["nodes"] = nodes(1);
                       },
                       false},
        ValidationCase{"disabled_with_snapshot",
                       [](Json &p, qint64 n) {
                           p = inactivePolicy(n, "disabled");
                           p["snapshot_id"] = hex64(1);
                       },
                       false},
        ValidationCase{"disabled_with_null_members",
                       [](Json &p, qint64 n) {
                           p = inactivePolicy(n, "disabled");
                           // Null counts as absent here, while a real value in the same member is
                           // refused in the case before.
                           p["snapshot_id"] = nullptr;
                           p["expires_at"] = nullptr;
                       },
                       true},
        ValidationCase{"unknown_status", [](Json &p, qint64 n) { p = inactivePolicy(n, "paused"); }, false}),
    [](const auto &info) { return std::string(info.param.name); });

struct SameRevisionCase {
    const char *name;
    const char *first;
    const char *second;
    bool accepted;
};

class SameRevision : public PolicyTest, public ::testing::WithParamInterface<SameRevisionCase> {
protected:
    Json policy(const std::string &status) {
        if (status == "active") return activePolicy(now, 1);
        // Differs from active in policy_version alone, which is enough to make it another policy
        // under the same revision.
        if (status == "active_other") {
            Json p = activePolicy(now, 1);
            p["policy_version"] = "p2";
            return p;
        }
        return inactivePolicy(now, status);
    }
};

TEST_P(SameRevision, followsTheStatusRules) {
    // An ASSERT, since without the first policy the second would be judged as a first one and the
    // result would mean nothing.
    ASSERT_TRUE(ingest(policy(GetParam().first)));
    EXPECT_EQ(ingest(policy(GetParam().second)), GetParam().accepted);
}

// Within one revision the status may move from active to expired and from expired to missing, and
// an unchanged repeat is accepted. Disabled and active exclude each other in both orders, so no
// switch between them is possible without another revision.
INSTANTIATE_TEST_SUITE_P(Policy, SameRevision,
                         ::testing::Values(SameRevisionCase{"disabled_after_disabled", "disabled", "disabled", true},
                                           SameRevisionCase{"disabled_after_active", "active", "disabled", false},
                                           SameRevisionCase{"expired_after_disabled", "disabled", "expired", false},
                                           SameRevisionCase{"expired_after_active", "active", "expired", true},
                                           SameRevisionCase{"missing_after_expired", "expired", "missing", true},
                                           SameRevisionCase{"active_same_fingerprint", "active", "active", true},
                                           SameRevisionCase{"active_other_fingerprint", "active", "active_other",
                                                            false},
                                           SameRevisionCase{"active_after_disabled", "disabled", "active", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PolicyTest, lifetimeIsTheShorterOfServerAndLocalRemainders) {
    ASSERT_TRUE(ingest(activePolicy(now, 1)));
    EXPECT_EQ(state->remainingMilliseconds(), 590000);
    EXPECT_EQ(state->coreExpiresAtMs(), (now + 590) * 1000);
    // One second is left and the rule still holds; at the deadline itself the policy has already
    // expired.
    clock.advance(589s);
    EXPECT_EQ(state->status(), u"active"_s);
    EXPECT_TRUE(state->ruleFor(q(hex32(0))));
    clock.advance(1s);
    EXPECT_EQ(state->status(), u"expired"_s);
    EXPECT_FALSE(state->ruleFor(q(hex32(0))));
    EXPECT_EQ(state->remainingMilliseconds(), 0);
}

TEST_F(PolicyTest, localClockAheadOfTheServerShortensTheLifetime) {
    Json p = activePolicy(now, 1);
    // By the server's clock 100 + 490 = 590 s are left, by the local one 490 s, and the shorter
    // counts. The other times move back too, so they stay no later than server_time and expiry
    // stays within 600 s of the evidence: 490 + 105 = 595.
    p["server_time"] = now - 100;
    p["updated_at"] = p["evidence_at"] = now - 105;
    p["generated_at"] = now - 100;
    p["expires_at"] = now + 490;
    ASSERT_TRUE(ingest(p));
    EXPECT_EQ(state->remainingMilliseconds(), 490000);
}

TEST_F(PolicyTest, policyThatExpiredOnTheWayIsStoredExpired) {
    Json p = activePolicy(now, 1);
    p["updated_at"] = p["evidence_at"] = p["generated_at"] = now - 300;
    // Expired by one second already, yet ingest accepts it: being late is no format error, and the
    // state then reports expired rather than missing.
    p["expires_at"] = now - 1;
    ASSERT_TRUE(ingest(p));
    EXPECT_EQ(state->status(), u"expired"_s);
    EXPECT_FALSE(state->ruleFor(q(hex32(0))));
}

TEST_F(PolicyTest, repeatedPolicyNeverMovesTheDeadlineLater) {
    Json p = activePolicy(now, 1);
    p["server_time"] = now + 100;  // the server's view leaves 490 s
    ASSERT_TRUE(ingest(p));
    EXPECT_EQ(state->remainingMilliseconds(), 490000);
    clock.advance(10s);
    // Changing server_time does not make it another policy at this revision, so it is accepted.
    // But of the 490 s first granted 10 have passed, and the stored deadline wins over the later
    // one: 480 s.
    p["server_time"] = now + 10;  // would leave 580 s
    ASSERT_TRUE(ingest(p));
    EXPECT_EQ(state->remainingMilliseconds(), 480000);
}

TEST_F(PolicyTest, invalidatedPolicyWaitsForTheServerUnderTheNewContext) {
    ASSERT_TRUE(ingest(activePolicy(now, 1)));
    // Makes the old context generation stale and withholds the rules at once, though the policy
    // has 590 s left.
    state->invalidate();
    EXPECT_EQ(state->status(), u"pending_context"_s);
    EXPECT_FALSE(state->ruleFor(q(hex32(0))));
    EXPECT_EQ(state->remainingMilliseconds(), 0);
    EXPECT_FALSE(state->ingest(activePolicy(now, 1), 0));  // an older context generation
    // The helper passes the new generation, and the same policy at revision 1 is then taken, so
    // the revision rules do not block a confirmation.
    ASSERT_TRUE(ingest(activePolicy(now, 1)));
    EXPECT_EQ(state->status(), u"active"_s);
    EXPECT_TRUE(state->ruleFor(q(hex32(0))));
}

TEST_F(PolicyTest, routesOnlyNarrowWhatTheirNodeAllows) {
    Json p = activePolicy(now, 0);
    p["nodes"] = Json::array({node(1, 0.8), node(2, 0.6)});
    Json avoid = route(2, 1, 0.9);
    avoid["soft_avoid"] = true;
    avoid["soft_reasons"] = Json::array({"slow"});
    Json exclude = route(3, 1, 0);
    exclude["hard_exclude"] = true;
    exclude["hard_reasons"] = Json::array({"abuse"});
    p["routes"] = Json::array({route(1, 1, 0.3), avoid, exclude});
    p["route_semantics"] = "node_route_min_v1";
    ASSERT_TRUE(ingest(p));
    const QString n1 = q(hex32(1)), n2 = q(hex32(2));
    const QString r1 = q(hex32(1000001)), r2 = q(hex32(1000002)), r3 = q(hex32(1000003));
    // The lower of the two weights counts: min(0.8, 0.3) is 0.3, and for r2 min(0.8, 0.9) is 0.8.
    EXPECT_DOUBLE_EQ(state->ruleForProxy(n1, r1)->weight, 0.3);
    EXPECT_DOUBLE_EQ(state->ruleForProxy(n1, r2)->weight, 0.8);
    EXPECT_TRUE(state->ruleForProxy(n1, r2)->softAvoid);
    EXPECT_EQ(state->ruleForProxy(n1, r2)->softReasons, QStringList{u"slow"_s});
    EXPECT_TRUE(state->ruleForProxy(n1, r3)->hardExclude);
    EXPECT_EQ(state->ruleForProxy(n1, r3)->weight, 0);
    EXPECT_EQ(state->ruleForProxy(n2, r1), state->ruleFor(n2));  // a route of another node is ignored
    EXPECT_EQ(state->ruleForProxy(n1, std::nullopt), state->ruleFor(n1));

    struct Cover {
        QString node;
        std::optional<QString> route;
        bool covered;
    };
    // Node 1 has routes in the policy, so a binding is covered only if it names one of them; no
    // route or the unknown 5 is not enough. Node 2 has none, so its own rule covers both of these,
    // but r1 is not covered as it belongs to node 1.
    for (const Cover &c : {Cover{n1, std::nullopt, false}, Cover{n1, r1, true}, Cover{n1, q(hex32(5)), false},
                           Cover{n2, std::nullopt, true}, Cover{n2, q(hex32(5)), true}, Cover{n2, r1, false}})
        EXPECT_EQ(state->coversRouteBinding(c.node, c.route), c.covered) << c.node.toStdString();
}

TEST(SchedulerScope, rejectsBadValues) {
    // Bad values may be caught while reading the scope or while creating the state; either counts,
    // so the cases do not depend on which.
    auto valid = [](const Json &s) {
        const auto scope = SchedulerScope::fromJson(s);
        return scope && SchedulerPolicyState::create(*scope) != nullptr;
    };
    EXPECT_TRUE(valid(scope()));
    Json emptyGeo = scope();
    emptyGeo["geo"] = "";
    EXPECT_TRUE(valid(emptyGeo));
    Json emptyCohort = scope("");
    EXPECT_FALSE(valid(emptyCohort));
    Json longValue = scope(std::string(97, 'c'));
    EXPECT_FALSE(valid(longValue));
    Json control = scope("a\tb");
    EXPECT_FALSE(valid(control));
    // The scope has five members, and a further one is refused, not ignored.
    Json sixth = scope();
    sixth["extra"] = "x";
    EXPECT_FALSE(valid(sixth));
}

}  // namespace
