// Delay tests and data probes really connect through the node's behaviour.
#include "engine_harness.h"

#include <gtest/gtest.h>

namespace pelko::testing {
namespace {

// Starts an engine with the standard profile for each test and wraps the two measuring calls. Both
// helpers aim at the harness's own origin server and return the parsed result, or nothing when no
// reply came.
class DelayTests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.start()) << h.engine.error();
        h.initAndSetup(h.standardProfile());
    }
    // Two limits are in play: timeoutMs is sent to the engine and bounds the measurement, while
    // limit is how long the test waits for the reply itself. An empty result therefore means
    // silence, not a failed measurement.
    std::optional<Json> delay(const std::string &proxy, int timeoutMs, const std::string &path = "/hello",
                              std::chrono::milliseconds limit = 5s) {
        auto reply = h.callWith(
            "asyncTestDelay", {{"proxy-name", proxy}, {"timeout", timeoutMs}, {"test-url", h.origin.url(path)}}, limit);
        if (!reply) return std::nullopt;
        return Json::parse((*reply)["data"].get<std::string>());
    }
    std::optional<Json> probe(const std::string &proxy, int timeoutMs, const std::string &path) {
        // A probe succeeds only after at least 16384 body bytes, so the path decides whether it
        // can.
        auto reply = h.callWith(
            "asyncProbeData",
            {{"proxy-name", proxy}, {"timeout", timeoutMs}, {"test-url", h.origin.url(path)}, {"min-bytes", 16384}});
        if (!reply) return std::nullopt;
        return Json::parse((*reply)["data"].get<std::string>());
    }
    EngineHarness h;
};

TEST_F(DelayTests, ReportValuesAndFailuresByNodeBehaviour) {
    struct Case {
        std::string proxy;
        int minValue;  // -1: a failure is expected
        std::string phase, err;
    };
    // The 400 ms limit leaves room for Slow, which takes at least 300 ms, yet ends the wait for
    // Hole. The phase tells how far a test got: "dial" before a connection stands, "http" while
    // waiting for the response, "core" when the name matches no node at all.
    for (const auto &c : std::vector<Case>{{"Fast", 1, "", ""},
                                           {"Slow", 300, "", ""},
                                           {"Auto", 1, "", ""},  // a group tests its current member
                                           {"DIRECT", 1, "", ""},
                                           {"Dead", -1, "dial", "connect_failed"},
                                           {"REJECT", -1, "dial", "rejected"},
                                           {"Hole", -1, "http", "timeout"},
                                           {"Frozen", 1, "", ""},  // the status line fits in its 100 bytes
                                           {"Nowhere", -1, "core", "proxy_not_found"}}) {
        SCOPED_TRACE(c.proxy);
        auto d = delay(c.proxy, 400);
        ASSERT_TRUE(d);
        EXPECT_EQ((*d)["name"], c.proxy);
        // The result repeats the name and address that were asked for, which lets a caller match
        // it to its request.
        EXPECT_EQ((*d)["url"], h.origin.url("/hello"));
        if (c.minValue > 0) {
            EXPECT_GE((*d)["value"].get<int>(), c.minValue);
            // A success has no "err" key at all, rather than an empty one.
            EXPECT_FALSE(d->contains("err"));
        } else {
            EXPECT_EQ((*d)["value"], -1);
            EXPECT_EQ((*d)["phase"], c.phase);
            EXPECT_EQ((*d)["err"], c.err);
        }
    }
}

TEST_F(DelayTests, SlowAndFrozenNodesBeyondTheLimitTimeOutWithinIt) {
    // The slow dial takes a minute: an answer within the call's 30 s came
    // from the 300 ms limit, however busy the machine.
    h.writeControl({{"nodes", {{"Slow", "slow:60000"}, {"Frozen", "frozen:5"}}}});
    // Slow never gets past its dial. Frozen connects but stops after 5 bytes, too few for a status
    // line, so it runs out of time in the "http" phase.
    for (const auto &[node, phase] : {std::pair{"Slow", "dial"}, std::pair{"Frozen", "http"}}) {
        SCOPED_TRACE(node);
        auto d = delay(node, 300, "/hello", 30s);
        ASSERT_TRUE(d) << "no answer within 30 s";
        EXPECT_EQ((*d)["value"], -1);
        EXPECT_EQ((*d)["phase"], phase);
        EXPECT_EQ((*d)["err"], "timeout");
    }
}

TEST_F(DelayTests, ASilentNodeIsNeverAnsweredWhileOtherRequestsAre) {
    // The wait of 800 ms is well past the 200 ms limit sent along, so not even a timeout result
    // may arrive. The next call shows that the unanswered request blocks nothing else.
    EXPECT_FALSE(delay("Silent", 200, "/hello", 800ms));
    auto alive = h.call("getIsInit");
    ASSERT_TRUE(alive);
    EXPECT_EQ((*alive)["data"], true);
}

TEST_F(DelayTests, EachResultIsAlsoPushedAsADelayEvent) {
    auto d = delay("Fast", 1000);
    ASSERT_TRUE(d);
    // The value call falls back to an empty string, so a delay event without a name is passed over
    // instead of throwing.
    auto ev = h.waitForEvent("delay", [](const Json &e) { return e.value("name", "") == "Fast"; });
    ASSERT_TRUE(ev);
    // The pushed event must equal the reply in full, measured value included.
    EXPECT_EQ(*ev, *d);
}

TEST_F(DelayTests, ProbesCountBodyBytesAndStopAtAFrozenNode) {
    auto ok = probe("Fast", 2000, "/bytes/20000");
    ASSERT_TRUE(ok);
    EXPECT_EQ((*ok)["ok"], true);
    EXPECT_GE((*ok)["bytes"].get<int>(), 16384);
    EXPECT_GE((*ok)["ms"].get<int>(), 1);

    // The body ends after 100 bytes, short of the minimum: the probe fails while reading but still
    // reports what it received.
    auto tooShort = probe("Fast", 2000, "/bytes/100");
    ASSERT_TRUE(tooShort);
    EXPECT_EQ((*tooShort)["ok"], false);
    EXPECT_EQ((*tooShort)["bytes"], 100);
    EXPECT_EQ((*tooShort)["phase"], "read");

    h.writeControl({{"nodes", {{"Frozen", "frozen:1000"}}}});
    auto frozen = probe("Frozen", 300, "/bytes/20000");
    ASSERT_TRUE(frozen);
    EXPECT_EQ((*frozen)["ok"], false);
    EXPECT_EQ((*frozen)["phase"], "read");
    EXPECT_EQ((*frozen)["err"], "timeout");
    EXPECT_GT((*frozen)["bytes"].get<int>(), 0);
    // The node lets 1000 bytes through in total and the response head uses up some of them, so the
    // body count stays below 1000.
    EXPECT_LT((*frozen)["bytes"].get<int>(), 1000);

    auto dead = probe("Dead", 300, "/bytes/20000");
    ASSERT_TRUE(dead);
    EXPECT_EQ((*dead)["ok"], false);
    EXPECT_EQ((*dead)["phase"], "dial");

    // A node whose probes come back without a measurement still carries a delay test.
    h.writeControl({{"nodes", {{"Fast", "nobytes"}}}});
    // Called directly because probe() would parse the reply's data, and an empty string is not
    // valid JSON.
    auto empty = h.callWith(
        "asyncProbeData",
        {{"proxy-name", "Fast"}, {"timeout", 2000}, {"test-url", h.origin.url("/bytes/20000")}, {"min-bytes", 16384}});
    ASSERT_TRUE(empty);
    EXPECT_EQ((*empty)["data"], "");
    auto stillReachable = delay("Fast", 2000);
    ASSERT_TRUE(stillReachable);
    EXPECT_GT((*stillReachable)["value"].get<int>(), 0);
}

// Walks through the scheduler's protocol in its required order: status gives the generation and
// digest, bind ties a context to them, and install sends the blocked nodes under that context.
// Each step takes its generation from the reply before it.
TEST_F(DelayTests, SchedulerExclusionsHoldUnderTheBoundContextOnly) {
    // Sends one scheduler operation and parses the JSON text in its reply; without a reply the
    // result is a null Json.
    auto ask = [&](const Json &op) {
        auto r = h.callWith("schedulerPolicy", op);
        return r ? Json::parse((*r)["data"].get<std::string>()) : Json();
    };
    const auto status = ask({{"op", "status"}});
    ASSERT_EQ(status["ok"], true);
    const std::string sha = status["config_sha256"];
    EXPECT_EQ(sha.size(), 64u);
    const std::string context(32, 'a');
    const auto bound =
        ask({{"op", "bind"}, {"generation", status["generation"]}, {"config_sha256", sha}, {"context", context}});
    ASSERT_EQ(bound["ok"], true);
    EXPECT_EQ(bound["context"], context);
    // The expiry is given in milliseconds since the epoch. An hour ahead, it can't lapse while the
    // test runs, so a vanished exclusion must have another cause.
    const auto farFuture = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch() + std::chrono::hours(1))
                               .count();
    const Json install = {
        {"op", "install"}, {"generation", bound["generation"]}, {"config_sha256", sha}, {"context", context},
        {"revision", 3},   {"expires_at_ms", farFuture},        {"blocked", {"Fast"}}};
    const auto installed = ask(install);
    EXPECT_EQ(installed["code"], "installed");
    EXPECT_EQ(installed["revision"], 3);
    EXPECT_EQ(installed["generation"], bound["generation"]);
    // Sending the identical request again is recognised and reported with a code of its own.
    EXPECT_EQ(ask(install)["code"], "already_installed");
    // Fast itself still works; the exclusion alone makes its delay test fail.
    EXPECT_EQ((*delay("Fast", 500))["err"], "blocked");

    auto wrongSha = install;
    // Only the digest differs from the accepted request, and it keeps the usual 64 characters, so
    // its value is what gets refused.
    wrongSha["config_sha256"] = std::string(64, '0');
    EXPECT_EQ(ask(wrongSha)["ok"], false);

    // A new binding drops the exclusions of the old one.
    const auto rebound = ask({{"op", "bind"},
                              {"generation", installed["generation"]},
                              {"config_sha256", sha},
                              {"context", std::string(32, 'b')}});
    ASSERT_EQ(rebound["ok"], true);
    // Fast is measured again although nothing removed the exclusion explicitly and its hour is far
    // from over.
    EXPECT_GE((*delay("Fast", 500))["value"].get<int>(), 1);
}

}  // namespace
}  // namespace pelko::testing
