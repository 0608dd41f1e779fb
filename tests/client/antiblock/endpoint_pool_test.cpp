/*
 * Checks how gateway endpoints are read from JSON, kept in one list per type, stored in
 * preferences and turned into direct routing rules, and how a race between attempts settles. The
 * pool tests share a fixture with a temporary preferences file; they call load, usually replace
 * the table through updateFrom, and read the lists back with forType. The built-in table fills in
 * for types that have nothing usable. The race tests need no pool and pass small coroutines
 * straight to raceFirst.
 */
#include "common/antiblock/endpoint_pool.h"
#include "common/antiblock/network_targets.h"
#include "platform/preferences_store.h"
#include "support/task_await.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

nlohmann::ordered_json parse(const char *text) { return nlohmann::ordered_json::parse(text); }

TEST(Endpoint, ReadsDefaultsAndCleansAddresses) {
    // With a host alone, sni copies it and the other fields take their defaults. The endpoint
    // parses but is not usable, as it has neither addresses nor a doh value.
    const auto onlyHost = Endpoint::fromJson(parse(R"({"host":"a.example.com"})"));
    ASSERT_TRUE(onlyHost.ok());
    EXPECT_EQ(onlyHost.value().sni, u"a.example.com"_s);
    EXPECT_EQ(onlyHost.value().path, u"/api/v1"_s);
    EXPECT_EQ(onlyHost.value().port, 443);
    EXPECT_EQ(onlyHost.value().weight, 100);
    EXPECT_EQ(onlyHost.value().provider, u"vps"_s);
    EXPECT_FALSE(onlyHost.value().usable());

    // The mirror case, where sni fills in the host. The port 8443.9 is cut to 8443, not rounded
    // up, and the doh value makes the endpoint usable without addresses.
    const auto onlySni = Endpoint::fromJson(parse(R"({"sni":"s.example.com","doh":"https://r/x","port":8443.9})"));
    ASSERT_TRUE(onlySni.ok());
    EXPECT_EQ(onlySni.value().host, u"s.example.com"_s);
    EXPECT_EQ(onlySni.value().port, 8443);
    EXPECT_TRUE(onlySni.value().usable());

    // Blank and repeated addresses are dropped and the order is kept, so four entries become two.
    // An empty pin reads as no pin.
    const auto ips = Endpoint::fromJson(parse(R"({"host":"h.x","ips":["1.1.1.1","","1.1.1.1","2.2.2.2"],"pin":""})"));
    EXPECT_EQ(ips.value().ips, (QStringList{u"1.1.1.1"_s, u"2.2.2.2"_s}));
    EXPECT_FALSE(ips.value().pin.has_value());

    // A wrong type is an error and not a reason to use the default: the text "443" is not
    // converted to a number.
    for (const char *bad : {R"({"host":"h","port":"443"})", R"({"host":"h","ips":{"a":1}})", R"({"id":"7"})"})
        EXPECT_FALSE(Endpoint::fromJson(parse(bad)).ok()) << bad;
}

TEST(Endpoint, WritesItsKeysInOrder) {
    Endpoint e;
    e.host = e.sni = u"h.x"_s;
    e.ips = {u"1.2.3.4"_s};
    // ordered_json keeps insertion order, so comparing the dumped text also checks the order of
    // the keys. A missing doh is written as null, while a missing pin is left out.
    EXPECT_EQ(
        e.toJson().dump(),
        R"({"id":0,"provider":"vps","ips":["1.2.3.4"],"sni":"h.x","host":"h.x","path":"/api/v1","port":443,"doh":null,"weight":100})");
    e.pin = u"ab"_s;
    EXPECT_TRUE(e.toJson().dump().ends_with(R"("weight":100,"pin":"ab"})"));
}

class PoolTest : public ::testing::Test {
protected:
    // The order of these members matters: prefs takes its path from dir, and pool is built from
    // transport and prefs, so each is made before its user and destroyed after it.
    pelko::testing::TempDir dir;
    PreferencesStore prefs{QString::fromStdString((dir.path() / "shared_preferences.json").string())};
    AntiblockTransport transport;
    EndpointPool pool{transport, prefs};
};

TEST_F(PoolTest, BuiltInTableHasItsShape) {
    pool.load();
    const NetworkTargets &t = NetworkTargets::current();
    const auto sub = pool.forType(u"sub"_s);
    const auto control = pool.forType(u"control"_s);
    ASSERT_EQ(sub.size(), 6);
    ASSERT_EQ(control.size(), 6);
    EXPECT_EQ(sub[0].provider, u"aliyun-esa"_s);
    // The weights differ by type: the first sub entry has 110, the first auth entry 100.
    EXPECT_EQ(sub[0].weight, 110);
    EXPECT_EQ(pool.forType(u"auth"_s)[0].weight, 100);
    EXPECT_EQ(sub[2].doh, std::nullopt);
    EXPECT_EQ(sub[4].host, t.hostB1);
    EXPECT_EQ(control[4].host, t.hostB2);
    EXPECT_EQ(control[4].ips, (QStringList{t.addrC2, t.addrC1}));
    // An unknown type gives an empty list, since the built-in table has no such type to fall back
    // to.
    EXPECT_TRUE(pool.forType(u"other"_s).isEmpty());
}

TEST_F(PoolTest, StoredTablesFallBackToTheBuiltInOne) {
    // This entry parses but has no addresses and no doh value, so it cannot be used.
    ASSERT_TRUE(prefs.setString(u"gw_endpoints_json"_s, uR"({"control":[{"host":"h.x"}]})"_s));
    pool.load();
    EXPECT_EQ(pool.forType(u"control"_s).size(), 6);  // nothing usable: built-in

    ASSERT_TRUE(prefs.setString(u"gw_endpoints_json"_s, uR"({"sub":[{"host":"s.x","ips":["9.9.9.9"]}]})"_s));
    ASSERT_TRUE(prefs.setString(u"gw_list_version"_s, u"v3"_s));
    pool.load();
    EXPECT_EQ(pool.forType(u"sub"_s).size(), 1);
    EXPECT_EQ(pool.forType(u"auth"_s).size(), 6);  // types missing from the table come from the built-in one
    EXPECT_EQ(pool.listVersion(), u"v3"_s);
}

TEST_F(PoolTest, UpdateFromKeepsTheOldTableOnNothingUsableOrATypeError) {
    pool.load();
    // Of the two control entries only c.x has an address, so forType returns one. The member x is
    // not a list and is passed over without failing the update.
    ASSERT_TRUE(
        pool.updateFrom(parse(R"({"control":[{"host":"c.x","ips":["1.1.1.1"]},{"host":"dead"}],"x":5})"), u"v1"_s)
            .ok());
    EXPECT_EQ(pool.forType(u"control"_s).size(), 1);
    // The map is stored exactly as received, unusable entries included.
    EXPECT_TRUE(prefs.getString(u"gw_endpoints_json"_s)->contains(u"dead"_s));
    EXPECT_EQ(prefs.getString(u"gw_list_version"_s), u"v1"_s);

    // An empty map is accepted but changes nothing, so the version stays v1 and does not become
    // v2.
    ASSERT_TRUE(pool.updateFrom(parse("{}"), u"v2"_s).ok());
    EXPECT_EQ(pool.listVersion(), u"v1"_s);
    // A port given as text fails the whole update, and the list from the first update stays in
    // force.
    EXPECT_FALSE(pool.updateFrom(parse(R"({"control":[{"host":"c.x","port":"1"}]})"), u"v3"_s).ok());
    EXPECT_EQ(pool.forType(u"control"_s)[0].host, u"c.x"_s);
}

TEST_F(PoolTest, PreferredCdnAddressesComeFirstOnce) {
    ASSERT_TRUE(prefs.setString(u"gw_cf_pref_ips"_s, uR"({"ips":["5.5.5.5","","6.6.6.6"],"at":1700000000000})"_s));
    pool.load();
    ASSERT_TRUE(pool.updateFrom(parse(R"({"control":[{"provider":"cloudflare","host":"c.x","ips":["6.6.6.6","7.7.7.7"]},
                                                    {"host":"v.x","ips":["8.8.8.8"]}]})"),
                                {})
                    .ok());
    const auto list = pool.forType(u"control"_s);
    EXPECT_EQ(list[0].ips, (QStringList{u"5.5.5.5"_s, u"6.6.6.6"_s, u"7.7.7.7"_s}));
    // This entry names no provider and gets the default, so the preferred addresses are not added
    // to it.
    EXPECT_EQ(list[1].ips, QStringList{u"8.8.8.8"_s});
    EXPECT_EQ(pool.cfPrefAt()->toMSecsSinceEpoch(), 1700000000000);
}

TEST_F(PoolTest, DirectRulesCoverTableBuiltInAndPreferredAddresses) {
    pool.load();
    ASSERT_TRUE(pool.updateFrom(parse(R"({"control":[{"host":"nodot","ips":["2001:db8::1"]},
                                                    {"host":"g.example.com","ips":["9.9.9.9"]}]})"),
                                {})
                    .ok());
    const QStringList rules = gatewayDirectRules(pool);
    // A host without a dot gets no DOMAIN rule, though its address is still covered below.
    EXPECT_FALSE(rules.contains(u"DOMAIN,nodot,DIRECT"_s));
    EXPECT_EQ(rules.first(), u"DOMAIN,g.example.com,DIRECT"_s);
    // An IPv6 address takes the IP-CIDR6 form with /128, an IPv4 address IP-CIDR with /32, so each
    // rule matches a single address.
    EXPECT_TRUE(rules.contains(u"IP-CIDR6,2001:db8::1/128,DIRECT,no-resolve"_s));
    EXPECT_TRUE(rules.contains(u"IP-CIDR,9.9.9.9/32,DIRECT,no-resolve"_s));
    // The built-in hosts stay covered even though updateFrom has replaced the control list.
    EXPECT_TRUE(rules.contains(u"DOMAIN,"_s + NetworkTargets::current().hostA1 + u",DIRECT"_s));
    EXPECT_EQ(rules.count(u"IP-CIDR,"_s + NetworkTargets::current().addrE + u"/32,DIRECT,no-resolve"_s), 1);
}

TEST_F(PoolTest, SeededHostsGetIdsPerTypeAndAreStored) {
    pool.load();
    ASSERT_TRUE(pool.updateFrom(parse(R"({"control":[{"host":"a.x","ips":["1.1.1.1"]}],
                                         "auth":[{"host":"a.x","ips":["1.1.1.1"]},{"host":"b.x","ips":["2.2.2.2"]}],
                                         "sub":[{"host":"a.x","ips":["1.1.1.1"]}]})"),
                                {})
                    .ok());
    // a.x is already in all three lists, so its address here does not lead to a new entry.
    const QHash<QString, QStringList> known{{u"n.x"_s, {u"3.3.3.3"_s}}, {u"a.x"_s, {u"4.4.4.4"_s}}};
    // Of the five names only n.x is new and valid: it is trimmed, its repeat is ignored, and the
    // names with a slash or without a dot are refused. One entry in each of three types makes 3.
    const auto added =
        QCoro::waitFor(pool.seedFromHosts({u" n.x "_s, u"bad/host.x"_s, u"nodot"_s, u"a.x"_s, u"n.x"_s}, known));
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(added.value(), 3);
    // control: starts at 9000; auth at 9000 + 2; sub at 9002 + 3.
    EXPECT_EQ(pool.forType(u"control"_s).last().id, 9000);
    // The 2 and 3 equal the lengths of the control and auth lists once n.x has been added, which
    // keeps the new ids of the three types apart.
    EXPECT_EQ(pool.forType(u"auth"_s).last().id, 9002);
    EXPECT_EQ(pool.forType(u"sub"_s).last().id, 9005);
    EXPECT_EQ(pool.forType(u"sub"_s).last().provider, u"direct"_s);
    // The lowest weight seen here, against a default of 100.
    EXPECT_EQ(pool.forType(u"sub"_s).last().weight, 1);
    EXPECT_TRUE(prefs.getString(u"gw_endpoints_json"_s)->contains(u"n.x"_s));

    // Nothing left to add is a success with the count 0, not an error.
    EXPECT_EQ(QCoro::waitFor(pool.seedFromHosts({u"a.x"_s}, known)).value(), 0);
}

}  // namespace

// A racer that throws counts as a failed one; the race neither hangs on it nor
// loses the others' outcomes.
TEST(EndpointRace, ARacerThatThrowsCountsAsFailed) {
    const GwRacer throws = []() -> QCoro::Task<GwOutcome<GwResult>> {
        throw std::runtime_error("attempt broke");
        // Never reached, but it makes the lambda a coroutine; without it the exception would leave
        // the call itself and not the awaited task.
        co_return GwError{};
    };
    const GwRacer fails = []() -> QCoro::Task<GwOutcome<GwResult>> {
        co_return GwError::platform(GwError::Kind::socket, u"refused"_s);
    };
    const GwRacer wins = []() -> QCoro::Task<GwOutcome<GwResult>> { co_return GwResult{0, u"ok"_s, std::nullopt}; };

    auto allFail = EndpointPool::raceFirst({throws, fails});
    const auto failed = awaitTask(allFail, std::chrono::seconds(5));
    ASSERT_FALSE(failed.ok());
    // Both failures are collected, the thrown one included.
    EXPECT_EQ(failed.error().errors.size(), 2u);

    // The throwing racer stands first, so its failure must not settle the race before the winner
    // is heard.
    auto oneWins = EndpointPool::raceFirst({throws, wins});
    const auto won = awaitTask(oneWins, std::chrono::seconds(5));
    ASSERT_TRUE(won.ok());
    EXPECT_EQ(won.value().code, 0);
}
