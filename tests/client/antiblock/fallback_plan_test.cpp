/*
 * Checks the fallback plan from parsing to storage: how remote and built-in plans are read and
 * written, how the controller walks through the tiers, what is kept of the last run for the
 * heartbeat, and how long a stored plan is used. It also checks the reading of the OSS manifest
 * and of IP literals. The controller tests build a plan with `plan`, script the answers of a
 * probe, and compare the outcome, the probe calls and the log lines caught by the fixture. The
 * store test moves a fake clock forward instead of waiting.
 */
#include "common/antiblock/fallback_controller.h"
#include "common/antiblock/fallback_plan.h"
#include "common/antiblock/fallback_store.h"
#include "common/antiblock/log.h"
#include "common/antiblock/network_targets.h"
#include "common/antiblock/oss_manifest.h"
#include "platform/preferences_store.h"
#include "support/fake_clock.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using ojson = nlohmann::ordered_json;

namespace {

// The schema is a JSON value and not an int, so that rows can also pass text or a fraction.
ojson remote(ojson fallback, ojson schema = 2) {
    ojson d;
    d["schema_version"] = schema;
    d["fallback"] = fallback;
    return d;
}

TEST(FallbackPlan, RemotePlanNeedsASchemaAboveOneAndStrictTypes) {
    // The blank endpoint and the fractional timeout are deliberate: the parsed tier below has two
    // endpoints and 2500 ms.
    const ojson tier{{"endpoints", {"a.test", "", "b.test"}}, {"timeout_ms", 2500.9}, {"max_attempts", 2}};
    // A known field of the wrong type rejects the whole plan, while a tier that is not an object
    // is merely left out: the last row still parses, with secondary as its tier. The schema must
    // be a number above 1, so 1, an absent one and the text "2" are all refused.
    const struct {
        const char *name;
        ojson data;
        bool parses;
    } rows[] = {
        {"plain", remote({{"primary", tier}}), true},
        {"schema 1", remote({{"primary", tier}}, 1), false},
        {"schema absent", ojson{{"fallback", {{"primary", tier}}}}, false},
        {"schema as text", remote({{"primary", tier}}, "2"), false},
        {"fallback not an object", remote(ojson::array()), false},
        {"data not an object", ojson::array(), false},
        {"timeout as text", remote({{"primary", {{"timeout_ms", "10"}}}}), false},
        {"endpoints as text", remote({{"secondary", {{"endpoints", "a.test"}}}}), false},
        {"order as text", remote({{"active_order", "primary"}, {"primary", tier}}), false},
        {"roles as list", remote({{"primary", {{"roles", ojson::array()}}}}), false},
        {"tier not an object is ignored", remote({{"primary", "x"}, {"secondary", tier}}), true},
    };
    for (const auto &row : rows)
        EXPECT_EQ(FallbackConfig::tryParseRemote(row.data).has_value(), row.parses) << row.name;

    const auto plan = FallbackConfig::tryParseRemote(remote({{"primary", tier}}, 3.7));
    ASSERT_TRUE(plan);
    // 3.7 is cut to 3, not rounded to 4.
    EXPECT_EQ(plan->schemaVersion, 3);
    // No order was given, so the default one applies. It names all three tiers although only
    // primary exists; an order may therefore name tiers that the plan lacks.
    EXPECT_EQ(plan->activeOrder, (QStringList{u"primary"_s, u"secondary"_s, u"last_resort"_s}));
    ASSERT_TRUE(plan->primary);
    // The tier has no name of its own and takes the key it was found under.
    EXPECT_EQ(plan->primary->name, u"primary"_s);
    EXPECT_TRUE(plan->primary->enabled);
    EXPECT_EQ(plan->primary->endpoints, (QStringList{u"a.test"_s, u"b.test"_s}));
    EXPECT_EQ(plan->primary->timeoutMs, 2500);
    EXPECT_EQ(plan->primary->maxAttempts, 2);
    EXPECT_FALSE(plan->secondary);
    EXPECT_TRUE(plan->valid());

    // A plan whose tiers were all left out is no plan.
    const auto empty = FallbackConfig::tryParseRemote(remote({{"active_order", {"primary"}}}));
    ASSERT_TRUE(empty);
    // Parsing and validity are separate checks: correct types are enough to get a plan object, so
    // a caller has to ask valid() as well before using it.
    EXPECT_FALSE(empty->valid());
}

TEST(FallbackPlan, TierDefaultsAndWrittenForm) {
    // The name comes from the second argument when the map has none. The number in roles becomes
    // the text "1", and the absent timeout and attempt count get their defaults of 10000 and 3.
    const auto tier = FallbackTier::fromMap(
        ojson{{"enabled", "yes"}, {"roles", {{"r", 1}}}, {"kind", "k"}, {"manifest", "m"}, {"manifest_url", ""}},
        u"last_resort"_s);
    ASSERT_TRUE(tier);
    EXPECT_EQ(tier->name, u"last_resort"_s);
    EXPECT_TRUE(tier->enabled);  // not a boolean: enabled
    EXPECT_EQ(tier->timeoutMs, 10000);
    EXPECT_EQ(tier->maxAttempts, 3);
    EXPECT_FALSE(tier->manifestUrl);  // empty counts as none
    EXPECT_EQ(tier->toMap().dump(),
              R"({"name":"last_resort","enabled":true,"endpoints":[],"roles":{"r":"1"},"timeout_ms":10000,)"
              R"("max_attempts":3,"kind":"k","manifest":"m"})");
    FallbackTier bare;
    bare.name = u"p"_s;
    // Empty roles and unset optional fields are left out of the written form, but an empty
    // endpoint list is still written.
    EXPECT_EQ(bare.toMap().dump(), R"({"name":"p","enabled":true,"endpoints":[],"timeout_ms":10000,"max_attempts":3})");
}

TEST(FallbackPlan, BuiltInPlanShape) {
    const FallbackConfig plan = FallbackConfig::builtIn();
    const NetworkTargets &t = NetworkTargets::current();
    EXPECT_EQ(plan.schemaVersion, 2);
    EXPECT_EQ(plan.activeOrder, (QStringList{u"primary"_s, u"secondary"_s, u"last_resort"_s}));
    EXPECT_EQ(plan.primary->endpoints, (QStringList{t.hostA2, t.hostA1}));
    EXPECT_EQ(plan.secondary->endpoints, (QStringList{t.hostB1, t.hostB2}));
    // The tier is named after its first host without the leading label: for "a.b.c" the first dot
    // is at index 1, and mid(2) gives "b.c".
    EXPECT_EQ(plan.primary->name, t.hostA2.mid(t.hostA2.indexOf(u'.') + 1));
    EXPECT_EQ(plan.primary->maxAttempts, 3);
    EXPECT_EQ(plan.lastResort->name, u"oss"_s);
    EXPECT_EQ(plan.lastResort->maxAttempts, 1);
    EXPECT_EQ(plan.lastResort->kind, u"emergency-manifest"_s);
    EXPECT_EQ(plan.lastResort->manifest, u"pelkoclient:emergency-bootstrap"_s);
    EXPECT_TRUE(plan.lastResort->manifestUrl->endsWith(u"/fallback/emergency-manifest.json"_s));
    // What is stored reads back as the same plan.
    const auto back = FallbackConfig::fromFallbackMap(plan.toJson(), 2);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, plan);
}

TEST(OssManifest, IpLiterals) {
    // Near misses matter most here: an octet above 255, too few or too many parts, a zone suffix
    // after an IPv6 address, and an octet of five digits are all refused.
    const std::pair<const char *, bool> rows[] = {
        {"1.2.3.4", true},  {"255.255.255.255", true}, {"2001:db8::1", true},
        {"::1", true},      {"999.1.1.1", false},      {"1.2.3", false},
        {"1:2", false},     {"fe80::1%eth0", false},   {"01234.1.1.1", false},
        {"", false},        {"1.2.3.4.5", false},      {"1.2.3.-4", false},
        {"a.b.c.d", false},
    };
    for (const auto &[text, ok] : rows) EXPECT_EQ(OssManifest::isIpLiteral(QString::fromLatin1(text)), ok) << text;
    // One character more than the 45 that the longest text form of an IPv6 address can take.
    EXPECT_FALSE(OssManifest::isIpLiteral(QString(46, u'1')));
}

TEST(OssManifest, ReadsHostsAndRefusesCredentials) {
    // Mixes good and bad entries to show that bad ones are dropped one by one while the rest of
    // the manifest is kept.
    const auto m = OssManifest::tryParse(QString::fromUtf8(R"({
        "version": 4.8, "gateways": ["a.test", "", 7],
        "gateway_ips": [
            {"host": " a.test ", "ips": ["1.2.3.4", "999.1.1.1", "1.2.3", " 2001:db8::1 "]},
            {"host": "b.test", "ips": ["999.1.1.1"]},
            {"host": "nodot", "ips": ["1.2.3.4"]},
            {"host": "c.test/x", "ips": ["1.2.3.4"]},
            "not an object",
            {"host": "d.test", "ips": ["5.6.7.8"]},
            {"host": "d.test", "ips": ["9.9.9.9"]}],
        "update": {"version_code": 12, "url": "https://x.test"}, "notice": {"enabled": true, "text": "hi"}})"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->version, 4);
    // The blank gateway is dropped and the number 7 is turned into text.
    EXPECT_EQ(m->gateways, (QStringList{u"a.test"_s, u"7"_s}));
    // Only a.test and d.test remain. b.test has no valid address left, nodot and c.test/x are not
    // acceptable host names, and the plain string is skipped.
    EXPECT_EQ(m->gatewayIps.size(), 2);
    EXPECT_EQ(m->gatewayIps.value(u"a.test"_s), (QStringList{u"1.2.3.4"_s, u"2001:db8::1"_s}));
    // When a host is listed twice the later entry replaces the earlier one; their addresses are
    // not merged.
    EXPECT_EQ(m->gatewayIps.value(u"d.test"_s), QStringList{u"9.9.9.9"_s});

    // Three grounds for refusal: a forbidden key, matched whole and without regard to case; a
    // known field of the wrong type; and text that is not a JSON object, blank text included.
    const char *refused[] = {
        R"({"gateways": ["a.test"], "Token": "x"})",
        R"({"gateways": ["a.test"], "NODES": []})",
        R"({"proxies": []})",
        R"({"access_key": 1})",
        R"({"gateways": "a.test"})",
        R"({"gateway_ips": [{"host": "a.test", "ips": "1.2.3.4"}]})",
        R"({"version": "3"})",
        R"({"update": {"version_code": "12"}})",
        R"([1, 2])",
        R"(not json)",
        "   ",
        "",
    };
    for (const char *text : refused) EXPECT_FALSE(OssManifest::tryParse(QString::fromUtf8(text))) << text;
    // Keys that only contain a forbidden word are fine.
    EXPECT_TRUE(OssManifest::tryParse(u"{\"tokens_note\": 1, \"gateway_ips\": {}}"_s));
}

// A probe that answers from a script of (key, attempt) -> result and records its calls.
struct ScriptedProbe {
    // Receives the tier's key in the plan, such as "primary", and not its display name.
    std::function<bool(const QString &, int)> answer;
    QStringList calls;
    FallbackProbe fn() {
        // The probe holds `this`, so the ScriptedProbe has to outlive the run that uses it.
        return [this](FallbackTier tier, QString key, int attempt) -> QCoro::Task<bool> {
            // Gives entries such as "primary#1@P", which check the key, the attempt number,
            // counted from 1, and the tier name together.
            calls.append(key + u'#' + QString::number(attempt) + u'@' + tier.name);
            co_return answer(key, attempt);
        };
    }
};

// The names P, S and oss differ from the keys so that a test can tell which of the two the
// controller used. The secondary tier keeps the default of three attempts, and no endpoints are
// needed because the probe is scripted.
FallbackConfig plan(QStringList order, int primaryAttempts = 3, int lastAttempts = 1) {
    FallbackConfig c;
    c.activeOrder = std::move(order);
    FallbackTier p;
    p.name = u"P"_s;
    p.maxAttempts = primaryAttempts;
    FallbackTier s;
    s.name = u"S"_s;
    FallbackTier l;
    l.name = u"oss"_s;
    l.maxAttempts = lastAttempts;
    c.primary = p;
    c.secondary = s;
    c.lastResort = l;
    return c;
}

class FallbackControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        setGwLogSink([this](const QString &m) { logs.append(m); });
    }
    // The sink holds a pointer to the fixture, so it must be cleared before the fixture goes away;
    // a later log line would otherwise write to a destroyed object.
    void TearDown() override { setGwLogSink({}); }
    QStringList logs;
};

TEST_F(FallbackControllerTest, AllTiersFailingMakesSevenAttempts) {
    ScriptedProbe probe{[](const QString &, int) { return false; }, {}};
    const auto outcome =
        QCoro::waitFor(FallbackController(plan({u"primary"_s, u"secondary"_s, u"last_resort"_s})).run(probe.fn()));
    // 3 primary + 3 secondary + 1 last_resort = 7. When no tier answers, the outcome carries the
    // name "none".
    EXPECT_EQ(outcome, (FallbackOutcome{u"none"_s, false, 7}));
    EXPECT_EQ(probe.calls, (QStringList{u"primary#1@P"_s, u"primary#2@P"_s, u"primary#3@P"_s, u"secondary#1@S"_s,
                                        u"secondary#2@S"_s, u"secondary#3@S"_s, u"last_resort#1@oss"_s}));
    EXPECT_EQ(logs.first(), u"fallback: tier P attempt 1/3 → timeout/fail"_s);
    EXPECT_TRUE(logs.contains(u"fallback: tier P all 3 attempts failed → degrade"_s));
    EXPECT_EQ(logs.last(), u"fallback: all tiers unavailable"_s);
}

TEST_F(FallbackControllerTest, StopsAtTheFirstTierThatAnswers) {
    ScriptedProbe probe{[](const QString &key, int attempt) { return key == u"secondary" && attempt == 2; }, {}};
    const auto outcome =
        QCoro::waitFor(FallbackController(plan({u"primary"_s, u"secondary"_s, u"last_resort"_s})).run(probe.fn()));
    // Three failed primary attempts and two on secondary make 5. The outcome reports the name S,
    // not the key, and last_resort is never probed.
    EXPECT_EQ(outcome, (FallbackOutcome{u"S"_s, true, 5}));
    EXPECT_EQ(logs.last(), u"fallback: tier S attempt 2/3 → ok"_s);
}

TEST_F(FallbackControllerTest, OrderSkipsAttemptDefaultsAndThrowingProbes) {
    ScriptedProbe probe{[](const QString &, int) { return false; }, {}};
    // Covers three cases in one run: a key the plan does not know, a disabled tier, and attempt
    // counts of zero.
    FallbackConfig c = plan({u"mystery"_s, u"secondary"_s, u"primary"_s, u"last_resort"_s}, 0, 0);
    c.secondary->enabled = false;
    const auto outcome = QCoro::waitFor(FallbackController(c).run(probe.fn()));
    // max_attempts 0: three tries for a host tier, one for the manifest tier.
    EXPECT_EQ(outcome.attempts, 4);
    // A skipped tier is logged by its key, as an unknown one has no name to show, and it adds
    // nothing to the attempt count.
    EXPECT_EQ(logs[0], u"fallback: skip tier mystery (missing/disabled)"_s);
    EXPECT_EQ(logs[1], u"fallback: skip tier secondary (missing/disabled)"_s);
    EXPECT_EQ(probe.calls.first(), u"primary#1@P"_s);

    // Only the manifest tier.
    probe.calls.clear();
    // The order decides which tiers run: primary and secondary exist in this plan but are not
    // named in it, so they are not tried.
    EXPECT_EQ(QCoro::waitFor(FallbackController(plan({u"last_resort"_s})).run(probe.fn())).attempts, 1);
    EXPECT_EQ(probe.calls, QStringList{u"last_resort#1@oss"_s});
}

TEST_F(FallbackControllerTest, ProbeThatThrowsIsAFailedAttempt) {
    int calls = 0;
    FallbackProbe probe = [&](FallbackTier, QString, int attempt) -> QCoro::Task<bool> {
        ++calls;
        if (attempt == 1) throw std::runtime_error("socket gone");
        co_return true;
    };
    const auto outcome = QCoro::waitFor(FallbackController(plan({u"primary"_s})).run(probe));
    // The attempt that threw is counted, so success on the second try gives 2. It is also logged
    // just like a probe that returned false.
    EXPECT_EQ(outcome, (FallbackOutcome{u"P"_s, true, 2}));
    EXPECT_EQ(logs.first(), u"fallback: tier P attempt 1/3 → timeout/fail"_s);
}

TEST(FallbackTelemetry, LastRunForTheHeartbeat) {
    // The telemetry is static state shared by the whole process, so it is reset before the test
    // and again at the end to keep other tests unaffected.
    FallbackTelemetry::reset();
    EXPECT_EQ(FallbackTelemetry::heartbeatFields(), ojson::object());
    FallbackTelemetry::record({u"none"_s, false, 7});
    FallbackTelemetry::record({u"cdn.test"_s, true, 4});
    // Only the last record is kept: the count is 4, not the sum 11.
    EXPECT_EQ(FallbackTelemetry::heartbeatFields().dump(), R"({"gw_tier":"cdn.test","attempt_count":4})");
    FallbackTelemetry::reset();
}

TEST(FallbackStore, StoredPlanIsUsedForSevenDays) {
    pelko::testing::FakeClock clock;
    pelko::testing::TempDir dir;
    PreferencesStore prefs(QString::fromStdString((dir.path() / "prefs.json").string()));
    FallbackStore store(prefs);
    EXPECT_FALSE(store.loadFreshConfig());
    const FallbackConfig saved = plan({u"secondary"_s, u"primary"_s});
    store.saveConfig(saved);
    const auto raw = ojson::parse(prefs.getString(u"gw_fb_config"_s)->toStdString());
    // The plan is wrapped as {"at", "cfg"}, with the time of saving in milliseconds since the
    // epoch; the age is measured from it.
    EXPECT_EQ(raw["at"], clock.now().toMSecsSinceEpoch());
    EXPECT_EQ(raw["cfg"], saved.toJson());

    // Six days is still within the limit; the two more added below make eight, which is past it.
    clock.advance(std::chrono::hours(24 * 6));
    auto loaded = store.loadFreshConfig();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, saved);
    clock.advance(std::chrono::hours(24 * 2));
    EXPECT_FALSE(store.loadFreshConfig());

    // A stored record without a time, or with a plan that is not valid.
    ASSERT_TRUE(prefs.setString(u"gw_fb_config"_s, QString::fromStdString(ojson{{"cfg", saved.toJson()}}.dump())));
    // With no time there is no age to judge, so the plan is used even though the clock now stands
    // eight days on.
    EXPECT_TRUE(store.loadFreshConfig());
    ojson oldSchema = saved.toJson();
    // The rule for remote plans holds for stored ones too: schema 1 is refused.
    oldSchema["schema_version"] = 1;
    ASSERT_TRUE(prefs.setString(u"gw_fb_config"_s, QString::fromStdString(ojson{{"cfg", oldSchema}}.dump())));
    EXPECT_FALSE(store.loadFreshConfig());
    ASSERT_TRUE(prefs.setString(u"gw_fb_config"_s, u"{broken"_s));
    // Unreadable JSON counts as no stored plan and must not throw.
    EXPECT_FALSE(store.loadFreshConfig());

    // The last good tier and the manifest version go under preference keys of their own, apart
    // from the stored plan.
    store.saveLastGood(u"S"_s);
    store.saveOssManifest(9);
    EXPECT_EQ(ojson::parse(prefs.getString(u"gw_fb_lastgood"_s)->toStdString())["tier"], "S");
    EXPECT_EQ(ojson::parse(prefs.getString(u"gw_oss_manifest"_s)->toStdString())["version"], 9);
}

}  // namespace
