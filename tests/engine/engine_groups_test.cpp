// Groups as a Clash-family engine reports them, built from the profile, and
// selection changes.
#include "engine_harness.h"

#include <gtest/gtest.h>

namespace pelko::testing {
namespace {

// Each test gets its own engine process, started but not yet given a profile. SetUp leaves the
// profile to the tests, so one of them can also send setupConfig before any initClash.
class EngineGroups : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(h.start()) << h.engine.error(); }
    // Returns the data of a getProxies reply, or a null value when no reply came. Looking up a key
    // in a const null value throws, so a lost reply fails the test.
    Json proxies() {
        auto reply = h.call("getProxies");
        return reply ? (*reply)["data"] : Json();
    }
    EngineHarness h;
};

TEST_F(EngineGroups, GroupsCarryEngineTypesMembersAndCurrentSelection) {
    // Only the first entry can take effect. "Ghost" names no group of the profile, and "Auto" is a
    // URL test, which picks its own member, so both must be passed over without failing the setup.
    h.initAndSetup(h.standardProfile(), {{"Proxy", "Slow"}, {"Ghost", "Fast"}, {"Auto", "Fast"}});
    const auto data = proxies();
    // Groups come in profile order, with the built-in GLOBAL after them. Array comparison depends
    // on order, so this checks the order too.
    EXPECT_EQ(data["all"], Json({"Proxy", "Auto", "Backup", "GLOBAL"}));
    const auto &p = data["proxies"];
    struct Expect {
        std::string name, type, now;
        bool hidden;
    };
    // No delay test has run yet, so the automatic groups stand on their first member: Slow for
    // Auto, although the map asked for Fast, and Dead for Backup. GLOBAL starts on DIRECT, the
    // first of its members.
    for (const auto &e : std::vector<Expect>{{"Proxy", "Selector", "Slow", false},
                                             {"Auto", "URLTest", "Slow", false},
                                             {"Backup", "Fallback", "Dead", true},
                                             {"GLOBAL", "Selector", "DIRECT", false}}) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(p[e.name]["type"], e.type);
        EXPECT_EQ(p[e.name]["now"], e.now);
        EXPECT_EQ(p[e.name]["hidden"], e.hidden);
    }
    EXPECT_EQ(p["Proxy"]["all"], Json({"Auto", "Fast", "Dead", "Slow", "Frozen", "Silent", "Hole", "DIRECT"}));
    EXPECT_EQ(p["Auto"]["testUrl"], h.origin.url("/hello"));
    // The built-in GLOBAL offers DIRECT and REJECT, then the groups, then the nodes, both in
    // profile order.
    EXPECT_EQ(p["GLOBAL"]["all"], Json({"DIRECT", "REJECT", "Proxy", "Auto", "Backup", "Fast", "Dead", "Slow", "Frozen",
                                        "Silent", "Hole"}));
    EXPECT_EQ(p["Fast"]["type"], "Shadowsocks");
    EXPECT_EQ(p["Dead"]["type"], "Vmess");
    EXPECT_EQ(p["DIRECT"]["type"], "Direct");
    EXPECT_EQ(p["REJECT"]["type"], "Reject");
}

TEST_F(EngineGroups, AProfileMayDefineGlobalItself) {
    h.initAndSetup(
        "proxies:\n  - {name: A, type: ss}\n  - {name: B, type: ss}\n"
        "proxy-groups:\n  - {name: GLOBAL, type: select, proxies: [B, A]}\n  - {name: P, type: select, proxies: [A]}\n",
        {{"GLOBAL", "A"}});
    const auto data = proxies();
    // GLOBAL stands first in this profile but is still listed last.
    EXPECT_EQ(data["all"], Json({"P", "GLOBAL"}));
    EXPECT_EQ(data["proxies"]["GLOBAL"]["all"], Json({"B", "A"}));
    // The first member is B, so A can only come from the selected map.
    EXPECT_EQ(data["proxies"]["GLOBAL"]["now"], "A");
}

TEST_F(EngineGroups, ChangeProxyMovesSelectorsAndRefusesWhatItCannot) {
    h.initAndSetup(h.standardProfile());
    struct Case {
        std::string group, proxy;
        bool accepted;
    };
    // The accepted moves come first, so the checks after the loop also show that the refusals left
    // both selections alone. Auto refuses Fast although it is a member, because a URL test takes
    // no manual choice.
    for (const auto &c : std::vector<Case>{{"Proxy", "Hole", true},
                                           {"GLOBAL", "Fast", true},
                                           {"Proxy", "Nowhere", false},
                                           {"Nowhere", "Fast", false},
                                           {"Auto", "Fast", false}}) {
        SCOPED_TRACE(c.group + " -> " + c.proxy);
        auto reply = h.callWith("changeProxy", {{"group-name", c.group}, {"proxy-name", c.proxy}});
        ASSERT_TRUE(reply);
        // A refusal is still a reply. It differs from success by a non-empty text in the data.
        EXPECT_EQ((*reply)["data"] == "", c.accepted) << reply->dump();
    }
    const auto p = proxies()["proxies"];
    EXPECT_EQ(p["Proxy"]["now"], "Hole");
    EXPECT_EQ(p["GLOBAL"]["now"], "Fast");
}

TEST_F(EngineGroups, UrlTestAndFallbackFollowDelayResults) {
    h.initAndSetup(h.standardProfile());
    // Each call waits for its reply, so all three results are in before the groups are read. Slow
    // needs about 300 ms, well inside the 2000 ms timeout.
    for (const auto &name : {"Slow", "Fast", "Dead"})
        ASSERT_TRUE(h.callWith("asyncTestDelay",
                               {{"proxy-name", name}, {"timeout", 2000}, {"test-url", h.origin.url("/hello")}}));
    const auto p = proxies()["proxies"];
    EXPECT_EQ(p["Auto"]["now"], "Fast");    // the quicker of the two
    EXPECT_EQ(p["Backup"]["now"], "Fast");  // the first that is alive
}

TEST_F(EngineGroups, SetupWithoutInitOrWithABrokenProfileFailsWithAMessage) {
    // Written by hand because initAndSetup would send initClash first, and the missing initClash
    // is what this part checks.
    h.dir.write("home/config.yaml", h.standardProfile());
    auto early = h.callWith("setupConfig", {{"selected-map", Json::object()}, {"test-url", ""}});
    ASSERT_TRUE(early);
    EXPECT_NE((*early)["data"], "");

    h.initAndSetup(h.standardProfile());
    // setupConfig carries no profile text, so overwriting config.yaml is how the next call gets
    // the broken one.
    h.dir.write("home/config.yaml", "proxy-groups:\n  - {name: G, type: select, proxies: [Missing]}\n");
    auto broken = h.callWith("setupConfig", {{"selected-map", Json::object()}, {"test-url", ""}});
    ASSERT_TRUE(broken);
    EXPECT_NE((*broken)["data"].get<std::string>().find("Missing"), std::string::npos);
    EXPECT_TRUE(proxies()["proxies"].contains("Fast"));  // the running profile stays
}

TEST_F(EngineGroups, ProvidersAreListedAndSideLoadedContentCounted) {
    const auto file =
        h.dir.write("home/providers/list.yaml", "proxies:\n  - {name: a, type: ss}\n  - {name: b, type: ss}\n");
    // The standard profile ends with a line break, so the added text starts a new top-level key.
    h.initAndSetup(h.standardProfile() + "proxy-providers:\n  subs: {type: file, path: \"" + file.string() + "\"}\n");
    auto list = h.call("getExternalProviders");
    ASSERT_TRUE(list);
    // The list travels as JSON text inside the data string and needs a second parse.
    const auto providers = Json::parse((*list)["data"].get<std::string>());
    ASSERT_EQ(providers.size(), 1u);
    EXPECT_EQ(providers[0]["name"], "subs");
    EXPECT_EQ(providers[0]["type"], "Proxy");
    EXPECT_EQ(providers[0]["vehicle-type"], "File");
    EXPECT_EQ(providers[0]["count"], 2);
    EXPECT_TRUE(providers[0]["update-at"].is_string());

    auto loaded = h.callWith("sideLoadExternalProvider",
                             {{"providerName", "subs"}, {"data", "proxies:\n  - {name: c, type: ss}\n"}});
    ASSERT_TRUE(loaded);
    EXPECT_EQ((*loaded)["data"], "");
    // The event may arrive before or after the reply. Both work, because call keeps the events it
    // reads and waitForEvent looks through those first.
    EXPECT_TRUE(h.waitForEvent("loaded", [](const Json &d) { return d == "subs"; }));
    auto one = h.call("getExternalProvider", "subs");
    ASSERT_TRUE(one);
    // Side-loaded content replaces the file's two nodes. Adding to them would give 3.
    EXPECT_EQ(Json::parse((*one)["data"].get<std::string>())["count"], 1);
}

}  // namespace
}  // namespace pelko::testing
