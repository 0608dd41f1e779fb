/*
 * Tests how the client gets its region decision and its guest-mode flag from the gateway's config
 * answer. A decision is stored under the network epoch it was asked in, and
 * invalidateRegionContext() starts a new epoch and drops the cached answer. The tests go from a
 * usable answer through the stored value to the last fallback, and change the epoch while a
 * request is on its way.
 */
#include "ops_fixture.h"

#include "common/antiblock/gateway_request_path.h"
#include "common/antiblock/region_access.h"
#include "common/clock.h"

#include <QTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// One checked-at time for every decision of a test, so equal inputs compare equal.
const qint64 kCheckedAt = QDateTime::currentMSecsSinceEpoch();

nlohmann::json decisionJson(const char *verdict, const char *country) {
    return {{"verdict", verdict},          {"observed_country", country}, {"source", "direct_user_ip"},
            {"risk_level", "medium"},      {"evidence", {"ip_geo"}},      {"policy_version", "p7"},
            {"checked_at_ms", kCheckedAt}, {"recheck_after_s", 600}};
}

// Goes through text to get from the sorted JSON type to the ordered one. The result is
// dereferenced at once, so the input must be a valid decision.
RegionAccessDecision parsed(const nlohmann::json &j) {
    return *RegionAccessDecision::tryParse(nlohmann::ordered_json::parse(j.dump()));
}

class RegionCheckTest : public OpsTest {
protected:
    RegionAccessDecision check(OpsClient &c) { return QCoro::waitFor(c.client.checkRegionAccess()); }
    void start(OpsClient &c) {
        ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
        c.table({QString::fromLatin1(kOk)});
    }
};

}  // namespace

TEST_F(RegionCheckTest, TheConfigDecisionIsReturnedAndStoredForTheEpoch) {
    OpsClient c(gw, dir);
    start(c);
    gw.configure({{"regionAccess", decisionJson("deny", "ir")}});
    const auto d = check(c);
    // The country is sent as "ir" and comes back as "IR", while the verdict is not adjusted: the
    // next test shows "Deny" rejected.
    EXPECT_EQ(d, parsed(decisionJson("deny", "IR")));
    EXPECT_TRUE(d.denied());
    // Reads through a second store on the same preferences, which shows that the decision was
    // saved and not just returned.
    EXPECT_EQ(RegionAccessStore(c.prefs).load(c.client.requests().networkEpoch()), d);
    const auto reqs = requestsTo("/config");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(bodyOf(reqs[0])["region_signals"]["network_epoch"], c.client.requests().networkEpoch().toStdString());
}

TEST_F(RegionCheckTest, WithoutAValidDecisionTheStoredOneOrUnknown) {
    RegionAccessDecision unknown;
    unknown.verdict = u"unknown"_s;
    struct Case {
        const char *name;
        nlohmann::json patch;
        bool reachable;
    };
    // The first three cases get an answer without a usable decision. In the refusing one the
    // decision itself is well formed, so the code 5000 is what rules it out.
    const Case cases[] = {
        {"no region_access", {{"guestMode", true}}, true},
        {"verdict with a capital", {{"regionAccess", decisionJson("Deny", "IR")}}, true},
        {"refusing code",
         {{"answers", {{"/config", {{"code", 5000}, {"data", {{"region_access", decisionJson("deny", "IR")}}}}}}}},
         true},
        {"unreachable", nlohmann::json::object(), false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        OpsClient c(gw, dir);
        start(c);
        gw.configure(k.patch);
        if (!k.reachable) c.table({QString::fromLatin1(kSilent)});
        EXPECT_EQ(check(c), unknown);

        // The decision stored for this epoch stands in.
        const auto stored = parsed(decisionJson("allow", "DE"));
        ASSERT_TRUE(RegionAccessStore(c.prefs).save(c.client.requests().networkEpoch(), stored));
        c.client.requests().invalidateRegionContext();  // new epoch and no cached answer
        // Saved again because the first save is filed under the epoch that has just been replaced.
        ASSERT_TRUE(RegionAccessStore(c.prefs).save(c.client.requests().networkEpoch(), stored));
        EXPECT_EQ(check(c), stored);
        gw.configure({{"answers", nlohmann::json::object()}, {"regionAccess", nullptr}});
    }
}

TEST_F(RegionCheckTest, AnEpochChangeDuringTheRequestAsksAgain) {
    OpsClient c(gw, dir);
    start(c);
    gw.configure({{"regionAccess", decisionJson("allow", "FR")}, {"modes", {{kOk, {{"mode", "slow"}}}}}});
    const QString before = c.client.requests().networkEpoch();
    // One rotation while the first answer (600 ms) is on its way.
    QTimer::singleShot(200ms, [&] { c.client.requests().invalidateRegionContext(); });
    const auto d = check(c);
    EXPECT_EQ(d, parsed(decisionJson("allow", "FR")));
    EXPECT_NE(c.client.requests().networkEpoch(), before);
    // The first answer was asked for under the old epoch, so it is dropped and the check asks once
    // more.
    EXPECT_EQ(requestsTo("/config").size(), 2u);
    EXPECT_EQ(RegionAccessStore(c.prefs).load(c.client.requests().networkEpoch()), d);
    // The dropped answer must leave nothing behind under the old epoch either.
    EXPECT_FALSE(RegionAccessStore(c.prefs).load(before).has_value());
}

TEST_F(RegionCheckTest, AnEpochThatKeepsChangingEndsUnknown) {
    OpsClient c(gw, dir);
    start(c);
    gw.configure({{"regionAccess", decisionJson("deny", "CN")}, {"modes", {{kOk, {{"mode", "slow"}}}}}});
    QTimer rotate;
    QObject::connect(&rotate, &QTimer::timeout, [&] { c.client.requests().invalidateRegionContext(); });
    rotate.start(250ms);  // faster than one answer: both tries go stale
    const auto d = check(c);
    rotate.stop();
    // The gateway said deny both times, but a stale verdict may not reach the caller.
    EXPECT_EQ(d.verdict, u"unknown"_s);
    EXPECT_EQ(d.source, u"unknown"_s);
    // The unknown decision brings its own recheck time of 300 seconds; the gateway's answer says
    // 600.
    EXPECT_EQ(d.recheckAfterS, 300);
    // The first answer comes after about 600 ms, behind the rotations at 250 and 500; the second
    // after about 1200, behind those at 750 and 1000. There is no third try.
    EXPECT_EQ(requestsTo("/config").size(), 2u);
}

TEST_F(RegionCheckTest, GuestModeFollowsConfigAndFallsBackToTheStoredFlag) {
    OpsClient c(gw, dir);
    start(c);
    gw.configure({{"guestMode", false}});
    EXPECT_FALSE(QCoro::waitFor(c.client.fetchGuestMode()));
    EXPECT_EQ(c.prefs.getBool(u"gw_guest_mode"_s), false);

    // Without this the cached config would answer and the new flag would not be seen.
    c.client.requests().invalidateRegionContext();
    gw.configure({{"guestMode", true}});
    EXPECT_TRUE(QCoro::waitFor(c.client.fetchGuestMode()));
    EXPECT_EQ(c.prefs.getBool(u"gw_guest_mode"_s), true);

    // A flag given as text is not a flag: the stored one answers.
    c.client.requests().invalidateRegionContext();
    gw.configure({{"configData", {{"guest_mode", "false"}}}});
    // The true comes from the flag saved in the step before, not from reading the text.
    EXPECT_TRUE(QCoro::waitFor(c.client.fetchGuestMode()));

    c.client.requests().invalidateRegionContext();
    c.table({QString::fromLatin1(kSilent)});
    EXPECT_TRUE(QCoro::waitFor(c.client.fetchGuestMode()));
    ASSERT_TRUE(c.prefs.remove(u"gw_guest_mode"_s));
    // With no answer and no stored flag, guest mode is off.
    EXPECT_FALSE(QCoro::waitFor(c.client.fetchGuestMode()));
}
