// The mixed port: three client protocols to a loopback origin, node behaviours
// on the way, traffic counters, request events and the listener's life.
#include "engine_harness.h"
#include "proxy_client.h"

#include "support/free_port.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <thread>

namespace pelko::testing {
namespace {

using Via = ProxyReply (*)(std::uint16_t, std::uint16_t, const std::string &, std::chrono::milliseconds);

// One way of talking to the mixed port, so that a test can run the same checks for each protocol.
// handshake lets byte counts be compared across them.
struct Protocol {
    const char *name;
    Via via;
    std::size_t handshake;  // bytes of the proxy's own answers before the origin's
};

// An absolute-form request gets nothing ahead of the origin's answer, hence 0. The 12 bytes of
// SOCKS5 are the 2-byte method choice and the 10-byte reply with an IPv4 address.
const Protocol kProtocols[] = {
    {"http-absolute", viaHttpAbsolute, 0}, {"http-connect", viaHttpConnect, 39}, {"socks5", viaSocks5, 12}};

// Starts with the Proxy group on Fast and the port open. The profile's last rule sends everything
// unmatched to Proxy, so changing that group's selection changes the route of the test traffic.
class MixedPort : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.start()) << h.engine.error();
        h.initAndSetup(h.standardProfile(), {{"Proxy", "Fast"}});
        auto listening = h.call("startListener");
        ASSERT_TRUE(listening);
        ASSERT_EQ((*listening)["data"], true);
    }
    void use(const std::string &node) {
        auto r = h.callWith("changeProxy", {{"group-name", "Proxy"}, {"proxy-name", node}});
        ASSERT_TRUE(r);
        ASSERT_EQ((*r)["data"], "");
    }
    // Totals since the start or the last reset. With true, traffic that went DIRECT is left out.
    Json total(bool onlyProxied) {
        auto r = h.call("getTotalTraffic", onlyProxied);
        return r ? Json::parse((*r)["data"].get<std::string>()) : Json();
    }
    EngineHarness h;
};

TEST_F(MixedPort, CarriesEachProtocolToTheTargetAndCountsIt) {
    for (const auto &p : kProtocols) {
        SCOPED_TRACE(p.name);
        // Totals only grow, so each protocol is measured against the value just before it.
        const auto before = total(false);
        const auto reply = p.via(h.mixedPort, h.origin.port(), "/hello", 5s);
        EXPECT_EQ(bodyOf(reply.bytes), "hello") << reply.bytes;
        EXPECT_TRUE(reply.closed);
        const auto after = total(false);
        EXPECT_GT(after["up"].get<long>(), before["up"].get<long>());
        // The body "hello" is 5 bytes. The count must rise by more than that, because the response
        // headers pass through as well.
        EXPECT_GT(after["down"].get<long>(), before["down"].get<long>() + 5);
    }
    EXPECT_EQ(total(true), total(false));  // everything went through the Fast node
}

TEST_F(MixedPort, TrafficRateIsTheLastWholeSecond) {
    EXPECT_EQ(bodyOf(viaHttpAbsolute(h.mixedPort, h.origin.port(), "/bytes/3000", 5s).bytes).size(), 3000u);
    Json rate;
    // Keeps the whole record in rate for the check after the wait. A lost reply counts as 0, so
    // polling goes on.
    const auto downRate = [&] {
        const auto r = h.call("getTraffic", false);
        rate = r ? Json::parse((*r)["data"].get<std::string>()) : Json{{"down", 0}};
        return rate["down"].get<long>();
    };
    ASSERT_TRUE(waitUntil([&] { return downRate() > 0; }, 5s, 50ms)) << rate;  // the engine samples once a second
    // The transfer may straddle two samples, so the rate holds part of it or all.
    EXPECT_LE(rate["down"].get<long>(), total(false)["down"].get<long>());
}

TEST_F(MixedPort, EachConnectionRaisesARequestEventWithItsRoute) {
    (void)viaHttpAbsolute(h.mixedPort, h.origin.port(), "/hello", 5s);
    // The fixture makes no connection of its own, so the first request event belongs to the
    // transfer above.
    auto request = h.waitForEvent("request", [](const Json &) { return true; });
    ASSERT_TRUE(request);
    // The chain runs from the node that carried the traffic back to the group that chose it.
    EXPECT_EQ((*request)["chains"], Json({"Fast", "Proxy"}));
    EXPECT_EQ((*request)["rule"], "Match");
    EXPECT_EQ((*request)["metadata"]["destinationPort"], std::to_string(h.origin.port()));
    EXPECT_EQ((*request)["metadata"]["destinationIP"], "127.0.0.1");
    EXPECT_TRUE((*request)["metadata"]["sourcePort"].is_string());
    EXPECT_TRUE((*request)["start"].is_string());
    EXPECT_FALSE((*request)["id"].get<std::string>().empty());
}

TEST_F(MixedPort, DirectTrafficIsCountedInAllButNotInProxied) {
    ASSERT_TRUE(h.call("resetTraffic"));
    use("DIRECT");
    EXPECT_EQ(bodyOf(viaHttpAbsolute(h.mixedPort, h.origin.port(), "/hello", 5s).bytes), "hello");
    EXPECT_GT(total(false)["down"].get<long>(), 0);
    // Both counters must be exactly zero, while the line above shows that the same transfer was
    // counted in the full total.
    EXPECT_EQ(total(true), Json({{"up", 0}, {"down", 0}}));
}

TEST_F(MixedPort, NodeBehavioursShowOnEveryProtocol) {
    for (const auto &p : kProtocols) {
        SCOPED_TRACE(p.name);
        use("Dead");
        auto dead = p.via(h.mixedPort, h.origin.port(), "/hello", 3s);
        EXPECT_TRUE(dead.closed);
        EXPECT_EQ(bodyOf(dead.bytes), "");
        // The HTTP protocols report the dead node with status 502. In SOCKS5 the first two bytes
        // answer the greeting, so the reply starts at offset 2: version 5, then code 5, connection
        // refused.
        if (std::string(p.name) != "socks5") EXPECT_NE(dead.bytes.find("502"), std::string::npos) << dead.bytes;
        else EXPECT_EQ(dead.bytes.substr(2, 2), std::string("\x05\x05", 2));

        use("Slow");
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(bodyOf(p.via(h.mixedPort, h.origin.port(), "/hello", 5s).bytes), "hello");
        // Only a lower bound is checked, since a busy machine may take longer than the node's 300
        // ms.
        EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);

        use("Frozen");  // lets 100 bytes through towards the client, then stalls
        // Long enough for the 100 bytes on a busy machine; more never come.
        auto frozen = p.via(h.mixedPort, h.origin.port(), "/bytes/5000", 1500ms);
        EXPECT_FALSE(frozen.closed);
        // The 100 bytes are counted after the proxy's own answer and include the origin's headers:
        // 100 in all for http-absolute, 139 for http-connect and 112 for socks5.
        EXPECT_EQ(frozen.bytes.size(), p.handshake + 100);

        use("Hole");
        // A blackhole neither answers nor closes, so the short limit is what ends this call.
        auto hole = p.via(h.mixedPort, h.origin.port(), "/hello", 300ms);
        EXPECT_FALSE(hole.closed);
        EXPECT_EQ(bodyOf(hole.bytes), "");
    }
}

TEST_F(MixedPort, TheControlFileChangesANodeWhileTheEngineRuns) {
    EXPECT_EQ(bodyOf(viaHttpConnect(h.mixedPort, h.origin.port(), "/hello", 5s).bytes), "hello");
    // No setupConfig follows. The engine has to pick up the new behaviour from the file for the
    // next connection.
    h.writeControl({{"nodes", {{"Fast", "dead"}}}});
    EXPECT_EQ(bodyOf(viaHttpConnect(h.mixedPort, h.origin.port(), "/hello", 5s).bytes), "");
    // This replaces the whole file, and its entry overrides the "dead" that the profile gives this
    // node.
    h.writeControl({{"nodes", {{"Dead", "ok"}}}});
    use("Dead");
    EXPECT_EQ(bodyOf(viaHttpConnect(h.mixedPort, h.origin.port(), "/hello", 5s).bytes), "hello");
}

TEST_F(MixedPort, RulesAndModesPickTheRoute) {
    use("Dead");
    (void)viaHttpAbsolute(h.mixedPort, h.origin.port(), "/hello", 3s);
    auto proxied = h.waitForEvent("request", [](const Json &) { return true; });
    ASSERT_TRUE(proxied);
    EXPECT_EQ((*proxied)["chains"][0], "Dead");

    // Host rules of the profile: "localhost" goes DIRECT, past the dead node.
    std::string yaml = h.standardProfile();
    // Replacing zero characters inserts the rule ahead of the others. It has to stand before
    // MATCH, which would otherwise take the request to the dead node.
    yaml.replace(yaml.find("  - DOMAIN,direct.test,DIRECT"), 0, "  - DOMAIN,localhost,DIRECT\n");
    h.dir.write("home/config.yaml", yaml);
    ASSERT_TRUE(h.callWith("setupConfig", {{"selected-map", {{"Proxy", "Dead"}}}, {"test-url", ""}}));
    EXPECT_EQ(bodyOf(viaHttpAbsoluteTo(h.mixedPort, "localhost", h.origin.port(), "/hello", 5s).bytes), "hello");
    // The earlier request event is still in the kept list, so a test that accepts everything would
    // return that one again.
    auto direct = h.waitForEvent("request", [](const Json &e) { return e["metadata"]["host"] == "localhost"; });
    ASSERT_TRUE(direct);
    EXPECT_EQ((*direct)["chains"], Json({"DIRECT"}));
    EXPECT_EQ((*direct)["rule"], "DOMAIN");
    EXPECT_EQ((*direct)["rulePayload"], "localhost");

    // Proxy still points at Dead, so an answer here proves that direct mode skips the rules.
    ASSERT_TRUE(h.callWith("updateConfig", {{"mode", "direct"}}));
    EXPECT_EQ(bodyOf(viaHttpAbsolute(h.mixedPort, h.origin.port(), "/hello", 5s).bytes), "hello");
    ASSERT_TRUE(h.callWith("updateConfig", {{"mode", "global"}}));
    ASSERT_TRUE(h.callWith("changeProxy", {{"group-name", "GLOBAL"}, {"proxy-name", "REJECT"}}));
    auto rejected = viaSocks5(h.mixedPort, h.origin.port(), "/hello", 3s);
    // Code 2 means that the connection is not allowed, unlike the code 5 of a dead node. It shows
    // that global mode follows GLOBAL's own selection.
    EXPECT_EQ(rejected.bytes.substr(2, 2), std::string("\x05\x02", 2));
}

TEST_F(MixedPort, ClosingConnectionsEndsThemAndTheListGoesEmpty) {
    use("Hole");
    // The request through Hole blocks until it is closed or its 3 seconds run out, so it needs its
    // own thread. That thread only reads port numbers, and the link stays with the test's thread.
    std::thread client([&] { (void)viaHttpConnect(h.mixedPort, h.origin.port(), "/hello", 3s); });
    Json open;
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto r = h.call("getConnections");
            open = r ? Json::parse((*r)["data"].get<std::string>())["connections"] : Json::array();
            return !open.empty();
        },
        3s));
    ASSERT_EQ(open.size(), 1u);
    auto closed = h.call("closeConnection", open[0]["id"]);
    ASSERT_TRUE(closed);
    EXPECT_EQ((*closed)["data"], true);
    client.join();
    auto r = h.call("getConnections");
    ASSERT_TRUE(r);
    EXPECT_TRUE(Json::parse((*r)["data"].get<std::string>())["connections"].empty());
}

TEST_F(MixedPort, StopListenerClosesThePortAndStartListenerOpensItAgain) {
    ASSERT_TRUE(h.call("stopListener"));
    EXPECT_FALSE(waitForPort(h.mixedPort, 100ms));
    ASSERT_TRUE(h.call("startListener"));
    EXPECT_TRUE(waitForPort(h.mixedPort, 5s));
}

TEST_F(MixedPort, ListenerFaultModesOpenLateOrNever) {
    // The fixture has already opened the port, so it must be closed before a new start can show
    // the fault.
    ASSERT_TRUE(h.call("stopListener"));
    h.writeControl({{"listener", "late:400"}});
    const auto asked = std::chrono::steady_clock::now();
    auto late = h.call("startListener");
    ASSERT_TRUE(late);
    // The reply says true before the port is open, so a client cannot take it as a sign that the
    // listener is ready.
    EXPECT_EQ((*late)["data"], true);
    // Measured from the request, not from a window after its answer, which a
    // busy machine may open too late.
    ASSERT_TRUE(waitForPort(h.mixedPort, 5s));
    EXPECT_GE(std::chrono::steady_clock::now() - asked, 400ms);

    ASSERT_TRUE(h.call("stopListener"));
    h.writeControl({{"listener", "never"}});
    auto never = h.call("startListener");
    ASSERT_TRUE(never);
    EXPECT_EQ((*never)["data"], true);
    // Even with a true reply, the port has to stay closed for the whole window.
    EXPECT_FALSE(waitForPort(h.mixedPort, 500ms));
}

}  // namespace
}  // namespace pelko::testing
