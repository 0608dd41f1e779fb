#include "ops_fixture.h"

#include "common/antiblock/crypto.h"
#include "common/antiblock/gateway_neighbours.h"
#include "common/antiblock/gateway_request_path.h"
#include "common/antiblock/gateway_subscription.h"
#include "common/antiblock/subscription_funnel_sink.h"
#include "common/clock.h"
#include "support/fake_clock.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

namespace {

// Writes each callback down as a short string in call order, so comparing one vector checks which
// steps ran, in what order, and that nothing else was reported. The unnamed qint64 arguments are
// left out, so no expectation depends on them.
class RecordingFunnel final : public SubscriptionFunnelSink {
public:
    void fetchOk(qint64, const QString &source) override { events.push_back("fetchOk:" + source.toStdString()); }
    // An error wins over a code, which is then not looked at. Without an error, code 5000 answered
    // from the cache gives "fetchFail:code=5000:cache", and a missing code would read as "code=0".
    void fetchFail(const std::optional<GwError> &error, std::optional<int> code, qint64, bool fromCache) override {
        events.push_back("fetchFail:" + std::string(error ? "error" : "code=" + std::to_string(code.value_or(0))) +
                         (fromCache ? ":cache" : ""));
    }
    void decryptSkipped(const QString &reason) override { events.push_back("skipped:" + reason.toStdString()); }
    void decryptOk(qint64) override { events.push_back("decryptOk"); }
    void decryptFail(qint64) override { events.push_back("decryptFail"); }
    std::vector<std::string> events;
};

// Gives fixed network facts, so that the request body can be compared exactly: the object becomes
// the network_scope member and the single kind becomes network_type.
class TokenNeighbours final : public BasicGatewayNeighbours {
public:
    ojson observationRequestFields() const override { return ojson{{"network_scope", {{"token", "tok-1"}}}}; }
    QCoro::Task<QStringList> connectionKinds() override { co_return QStringList{u"ethernet"_s}; }
};

// The name outside ASCII makes the comparison fail if the text is not carried as UTF-8 all the
// way.
const char kProfile[] =
    "proxies:\n  - {name: \"東京 ⚡\", type: ss, server: 127.0.0.1, port: 1}\nrules:\n  - MATCH,DIRECT\n";

// Nothing listens there: a try fails at once, with no time limit to wait for.
const QString kRefused = u"127.0.0.9"_s;

class SubscriptionTest : public OpsTest {
protected:
    // Runs an event loop until the coroutine has finished, so the tests read as plain steps and
    // the funnel pointer stays valid for the whole fetch.
    GwOutcome<SubscriptionResult> fetch(OpsClient &c, bool force = false) {
        return QCoro::waitFor(c.client.fetchSubscription(force, &funnel));
    }
    RecordingFunnel funnel;
};

}  // namespace

TEST_F(SubscriptionTest, OpensTheSealedProfileWithTheSessionKey) {
    OpsClient c(gw, dir);
    c.client.setNeighbours(std::make_shared<TokenNeighbours>());
    c.signInAsGuest();
    gw.configure({{"subscriptionYaml", kProfile}});
    const auto r = fetch(c);
    ASSERT_TRUE(r.ok()) << r.error().toString().toStdString();
    EXPECT_EQ(r.value().yaml, QString::fromUtf8(kProfile));
    EXPECT_EQ(r.value().userinfo, u"upload=1; download=2; total=1073741824; expire=0"_s);
    EXPECT_FALSE(r.value().fallbackFor.has_value());
    // The part after the colon tells where the answer came from: "net" here, "ttl_cache" when a
    // fresh result is served again.
    EXPECT_EQ(funnel.events, (std::vector<std::string>{"fetchOk:net", "decryptOk"}));

    const auto reqs = requestsTo("/subscribe");
    ASSERT_EQ(reqs.size(), 1u);
    // Comparing vectors checks the order of the members as well as their names. The order is not
    // alphabetical, so building the body with a JSON type that sorts its keys would fail here.
    EXPECT_EQ(bodyKeys(reqs[0]),
              (std::vector<std::string>{"capabilities", "scheduler_context", "network_type", "network_scope"}));
    const auto body = bodyOf(reqs[0]);
    EXPECT_EQ(body["capabilities"], (json{"identity-v2", "network-observation-v1"}));
    EXPECT_EQ(body["network_type"], "ethernet");
    EXPECT_EQ(body["network_scope"], (json{{"token", "tok-1"}}));
    // Asked for again after the fetch, so this holds only while the context stays the same between
    // the two calls.
    EXPECT_EQ(body["scheduler_context"], c.client.neighbours().schedulerContext().toStdString());
    EXPECT_EQ(headerOf(reqs[0], "x-uid"), std::to_string(c.client.uid()));
    EXPECT_TRUE(logged(u"request sub: "_s) && logged(u"(concurrency 1)"_s));
}

TEST_F(SubscriptionTest, TheStandInProfileIsAnEngineConfiguration) {
    OpsClient c(gw, dir);
    c.signInAsGuest();
    const auto r = fetch(c);
    ASSERT_TRUE(r.ok());
    for (const auto &part : {u"proxies:"_s, u"proxy-groups:"_s, u"rules:"_s, u"name: \"香港 01\""_s, u"MATCH,Proxy"_s})
        EXPECT_TRUE(r.value().yaml.contains(part)) << part.toStdString();
}

TEST_F(SubscriptionTest, FreshWithinTwentySecondsUnlessForced) {
    // In place before the client is built, so that the time stored with the result and the age
    // worked out later both come from this clock, which moves only when stepped.
    pelko::testing::FakeClock clock(QDateTime::currentDateTimeUtc());
    OpsClient c(gw, dir);
    c.signInAsGuest();
    const auto first = fetch(c);
    ASSERT_TRUE(first.ok());
    funnel.events.clear();
    const auto second = fetch(c);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(requestsTo("/subscribe").size(), 1u);
    EXPECT_EQ(funnel.events, (std::vector<std::string>{"fetchOk:ttl_cache", "skipped:cached"}));
    // Serving the cache leaves it whole: every hit gives the same answer.
    EXPECT_EQ(second.value().yaml, first.value().yaml);
    const auto third = fetch(c);
    ASSERT_TRUE(third.ok());
    EXPECT_EQ(third.value().yaml, first.value().yaml);

    // Forcing passes over a result whose age is still zero, so the count goes from 1 to 2.
    ASSERT_TRUE(fetch(c, true).ok());
    EXPECT_EQ(requestsTo("/subscribe").size(), 2u);

    // 21 s old: fetched again.
    clock.stepWall(21s);
    ASSERT_TRUE(fetch(c).ok());
    EXPECT_EQ(requestsTo("/subscribe").size(), 3u);
}

TEST_F(SubscriptionTest, ACacheTimeInTheFutureIsNotFresh) {
    // The wall clock was set back after the fetch: that age cannot be trusted.
    pelko::testing::FakeClock clock(QDateTime::currentDateTimeUtc());
    OpsClient c(gw, dir);
    c.signInAsGuest();
    gw.configure({{"subscriptionYaml", "old: 1\n"}});
    ASSERT_TRUE(fetch(c).ok());
    // The result's age is now minus one hour. A bare check for "less than twenty seconds" would
    // call that fresh and return the old text; the different texts show which of the two was
    // served.
    clock.stepWall(-1h);
    gw.configure({{"subscriptionYaml", "new: 1\n"}});
    const auto r = fetch(c);
    ASSERT_TRUE(r.ok()) << r.error().toString().toStdString();
    EXPECT_EQ(r.value().yaml, u"new: 1\n"_s);
}

TEST_F(SubscriptionTest, StaleCacheServesWhenTheNetworkFails) {
    pelko::testing::FakeClock clock(QDateTime::currentDateTimeUtc());
    OpsClient c(gw, dir);
    c.signInAsGuest();
    gw.configure({{"subscriptionYaml", kProfile}});
    ASSERT_TRUE(fetch(c).ok());
    clock.stepWall(5h);  // hours old
    c.table({kRefused});
    funnel.events.clear();
    const auto r = fetch(c);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().yaml, QString::fromUtf8(kProfile));
    // Marked with the failure it stands in for, so that a refresh the user
    // asked for does not pass it off as fresh.
    ASSERT_TRUE(r.value().fallbackFor.has_value());
    EXPECT_EQ(r.value().fallbackFor->kind, GwError::Kind::unreachable);
    EXPECT_FALSE(c.client.subscription().cached()->fallbackFor.has_value()) << "the cache itself stays unmarked";
    // The failure is reported first, marked as covered by the cache, then the skipped decryption:
    // the cached text is already open, so no decryptOk follows.
    EXPECT_EQ(funnel.events, (std::vector<std::string>{"fetchFail:error:cache", "skipped:stale_cache"}));
    EXPECT_TRUE(logged(u"subscribe fetch transport failed (fallback to cache): "_s));

    // Without a cached result (a new session has none) the failure reaches the caller.
    c.signInAsGuest();
    c.table({kRefused});
    const auto none = fetch(c);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().kind, GwError::Kind::unreachable);
}

TEST_F(SubscriptionTest, RefusingAnswers) {
    struct Case {
        const char *name;
        int code;
        // Whether a good fetch fills the cache before the refusal, and below it whether the
        // refused fetch still succeeds from that cache.
        bool cached;
        bool served;
        // The kind and message are compared only when the fetch fails, so the values in the served
        // row are fillers.
        GwError::Kind kind;
        QString message;
        std::vector<std::string> events;
    };
    // Code 4004 fails with or without a cached result and never carries the ":cache" mark, while
    // 5000 fails only when there is nothing to fall back on.
    const Case cases[] = {
        {"no plan, no cache",
         4004,
         false,
         false,
         GwError::Kind::subscriptionUnavailable,
         u"no active plan"_s,
         {"fetchFail:code=4004"}},
        {"no plan beats the cache",
         4004,
         true,
         false,
         GwError::Kind::subscriptionUnavailable,
         u"no active plan"_s,
         {"fetchFail:code=4004"}},
        {"other code, no cache",
         5000,
         false,
         false,
         GwError::Kind::gatewayError,
         u"subscription error"_s,
         {"fetchFail:code=5000"}},
        {"other code, cache served",
         5000,
         true,
         true,
         GwError::Kind::other,
         {},
         {"fetchFail:code=5000:cache", "skipped:stale_cache"}},
    };
    gw.configure({{"subscriptionYaml", "cached: 1\n"}});
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // A new client and session for each row: the result cached in the second row must not be
        // there for the third, which expects a failure.
        OpsClient c(gw, dir);
        c.signInAsGuest();
        if (k.cached) {
            ASSERT_TRUE(fetch(c).ok());
        }
        gw.configure({{"subscriptionCode", k.code}});
        funnel.events.clear();
        // Forced, because a result cached a moment ago would otherwise be served as fresh and the
        // refusing code never seen.
        const auto r = fetch(c, true);
        EXPECT_EQ(r.ok(), k.served);
        if (r.ok()) {
            EXPECT_EQ(r.value().yaml, u"cached: 1\n"_s);
            ASSERT_TRUE(r.value().fallbackFor.has_value());
            // The served result carries the refusal it covers, with the same message the third row
            // gets as its error.
            EXPECT_EQ(r.value().fallbackFor->message, u"subscription error"_s);
        } else {
            EXPECT_EQ(r.error().kind, k.kind);
            EXPECT_EQ(r.error().message, k.message);
        }
        EXPECT_EQ(funnel.events, k.events);
        // The gateway is shared by all rows. Left at 5000 by the third row, it would refuse the
        // fetch that fills the cache in the fourth.
        gw.configure({{"subscriptionCode", 0}});
    }
}

TEST_F(SubscriptionTest, ATamperedTagFailsAndKeepsThePreviousResult) {
    OpsClient c(gw, dir);
    c.signInAsGuest();
    gw.configure({{"subscriptionYaml", kProfile}});
    ASSERT_TRUE(fetch(c).ok());
    gw.configure({{"subscriptionTamper", true}});
    funnel.events.clear();
    const auto r = fetch(c, true);
    // Unlike an unreachable gateway or code 5000, a profile that does not open is not covered by
    // the cache: the call fails although a good result is held.
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(logged(u"subscribe decrypt failed: "_s));
    // The download itself went well, so fetchOk comes before decryptFail.
    EXPECT_EQ(funnel.events, (std::vector<std::string>{"fetchOk:net", "decryptFail"}));
    ASSERT_TRUE(c.client.subscription().cached());
    EXPECT_EQ(c.client.subscription().cached()->yaml, QString::fromUtf8(kProfile));
}

TEST_F(SubscriptionTest, EnvelopeWithoutUserinfoOrWithAMissingMember) {
    OpsClient c(gw, dir);
    c.signInAsGuest();
    // The usage line is the one the gateway sends, and none when it sends none.
    const char usage[] = "upload=5; download=6; total=7; expire=8";
    gw.configure({{"subscriptionUserinfo", usage}});
    const auto withUsage = fetch(c, true);
    ASSERT_TRUE(withUsage.ok());
    EXPECT_EQ(withUsage.value().userinfo, QString::fromLatin1(usage));
    // A JSON null makes the gateway leave the line out, which must come back as no value and not
    // as an empty string.
    gw.configure({{"subscriptionUserinfo", nullptr}});
    const auto r = fetch(c, true);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.value().userinfo.has_value());

    // A valid envelope the test seals itself is not possible without the key;
    // take the stand-in's and drop a member from it.
    const auto sealed = QCoro::waitFor(c.client.requests().call(u"/subscribe"_s, true, ojson::object(), u"sub"_s, 1));
    ASSERT_TRUE(sealed.ok());
    ojson noAad = *sealed.value().data;
    noAad.erase("aad");
    // From here on /subscribe gives this fixed answer. Code 0 is the one for success, so the
    // failure has to come from the missing member and not from a refusal.
    gw.configure({{"answers", {{"/subscribe", {{"code", 0}, {"data", noAad}}}}}});
    EXPECT_FALSE(fetch(c, true).ok());
}

TEST_F(SubscriptionTest, SignedOutFailsWithoutTraffic) {
    OpsClient c(gw, dir);
    ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
    // The client is given an address to use, so the absence of requests comes from the missing
    // session and not from an empty table.
    c.table({QString::fromLatin1(kOk)});
    const auto r = fetch(c);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, u"not logged in"_s);
    EXPECT_EQ(gw.requests().size(), 0u);
}

TEST_F(SubscriptionTest, RetentionSignature) {
    OpsClient c(gw, dir);
    // Before start-up there is no install id, and no session.
    EXPECT_FALSE(c.client.signRetentionEvent(u"2026-12-14"_s, u"e1"_s, u"day1"_s));
    c.signInAsGuest();
    const auto sig = c.client.signRetentionEvent(u"2026-12-14"_s, u"e1"_s, u"day1"_s);
    ASSERT_TRUE(sig);
    // Six lines with no newline after the last. The first argument of the call moves to the fourth
    // line, behind the other two, and the install id and uid come last; any change of order or
    // separator gives another signature.
    const QString canonical =
        u"retention-v1\ne1\nday1\n2026-12-14\n"_s + c.client.installId() + u"\n"_s + QString::number(c.client.uid());
    EXPECT_EQ(*sig, (ojson{{"signature_uid", c.client.uid()},
                           {"signature_version", 1},
                           {"signature", GatewayCrypto::hmacHex(c.hmacSecret(), canonical.toUtf8()).toStdString()}}));
    // Signing needs a session, so the same call that gave a signature above gives none after this.
    QCoro::waitFor(c.client.logout());
    EXPECT_FALSE(c.client.signRetentionEvent(u"2026-12-14"_s, u"e1"_s, u"day1"_s));
}
