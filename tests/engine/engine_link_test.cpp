// The engine link as the client sees it: replies with the request's method, id
// and code, each request answered with the data kind the client decodes, events
// with an empty id, and the process ending with the link.
#include "engine_harness.h"

#include "support/free_port.h"
#include "support/tree_path.h"

#include <gtest/gtest.h>

#include <csignal>

namespace pelko::testing {
namespace {

// The Text kinds are strings on the wire. TextObject and TextArray hold JSON inside that string,
// while Object is a plain nested object.
enum class Kind { Bool, Text, EmptyText, TextObject, TextArray, TextNumber, Object };

struct KindCase {
    std::string method;
    Json data;
    Kind kind;
};

// Tells whether the data has the given kind. For the JSON-in-text kinds, inner parses without
// throwing: data that is no string becomes null and unreadable text becomes a discarded value, and
// neither passes as an object or array.
bool hasKind(const Json &data, Kind kind) {
    auto inner = [&] { return data.is_string() ? Json::parse(data.get<std::string>(), nullptr, false) : Json(); };
    switch (kind) {
    case Kind::Bool:
        return data.is_boolean();
    case Kind::Text:
        return data.is_string();
    case Kind::EmptyText:
        return data == "";
    case Kind::TextObject:
        return inner().is_object();
    case Kind::TextArray:
        return inner().is_array();
    case Kind::TextNumber:
        // Accepts decimal digits only, so "1048576" passes while "-1" and "1.5" do not. The empty
        // string needs its own check, because a search for a non-digit in it finds nothing and
        // would count as success.
        return data.is_string() && !data.get<std::string>().empty() &&
               data.get<std::string>().find_first_not_of("0123456789") == std::string::npos;
    case Kind::Object:
        return data.is_object();
    }
    return false;
}

// Unlike a bare engine, this one already runs the standard profile, so tests can send any request
// at once.
class EngineLink : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.start()) << h.engine.error();
        h.initAndSetup(h.standardProfile());
    }
    EngineHarness h;
};

TEST_F(EngineLink, EveryRequestIsAnsweredWithItsDataKindAndCode) {
    const auto config = (h.dir / "home/config.yaml").string();
    const Json test = {{"proxy-name", "Fast"}, {"timeout", 2000}, {"test-url", h.origin.url("/hello")}};
    // The origin serves 20000 bytes, more than the 16384 asked for, so the probe has enough data
    // to reach its minimum.
    const Json probe = {
        {"proxy-name", "Fast"}, {"timeout", 2000}, {"test-url", h.origin.url("/bytes/20000")}, {"min-bytes", 16384}};
    const Json update = {{"tun", {{"enable", false}}},
                         {"mixed-port", h.mixedPort},
                         {"allow-lan", false},
                         {"find-process-mode", "off"},
                         {"mode", "rule"},
                         {"log-level", "info"},
                         {"ipv6", false},
                         {"tcp-concurrent", true},
                         {"external-controller", ""},
                         {"unified-delay", true}};
    // The cases run in order against one engine, so state carries over from row to row, as with
    // startLog before stopLog and startListener before stopListener. Requests with several
    // parameters carry them as JSON text, while a single path, id or name goes as a plain string.
    // A name that does not exist still has to give the usual kind.
    const std::vector<KindCase> cases = {
        {"initClash", Json{{"home-dir", (h.dir / "home").string()}, {"version", 1}}.dump(), Kind::Bool},
        {"getIsInit", nullptr, Kind::Bool},
        {"forceGc", nullptr, Kind::Bool},
        {"validateConfig", config, Kind::EmptyText},
        {"updateConfig", update.dump(), Kind::EmptyText},
        {"getConfig", config, Kind::Object},
        {"getProxies", nullptr, Kind::Object},
        {"schedulerPolicy", Json{{"op", "status"}}.dump(), Kind::TextObject},
        {"changeProxy", Json{{"group-name", "Proxy"}, {"proxy-name", "Fast"}}.dump(), Kind::EmptyText},
        {"getTraffic", true, Kind::TextObject},
        {"getTotalTraffic", false, Kind::TextObject},
        {"resetTraffic", nullptr, Kind::Bool},
        {"asyncTestDelay", test.dump(), Kind::TextObject},
        {"asyncProbeData", probe.dump(), Kind::TextObject},
        {"getConnections", nullptr, Kind::TextObject},
        {"closeConnections", nullptr, Kind::Bool},
        {"resetConnections", nullptr, Kind::Bool},
        {"closeConnection", "no-such-id", Kind::Bool},
        {"getExternalProviders", nullptr, Kind::TextArray},
        {"getExternalProvider", "no-such-provider", Kind::EmptyText},
        {"updateGeoData", Json{{"geo-type", "MMDB"}, {"geo-name", "GEOIP.metadb"}}.dump(), Kind::EmptyText},
        {"updateExternalProvider", "no-such-provider", Kind::Text},
        {"sideLoadExternalProvider", Json{{"providerName", "no-such-provider"}, {"data", ""}}.dump(), Kind::Text},
        {"startLog", nullptr, Kind::Bool},
        {"stopLog", nullptr, Kind::Bool},
        {"startListener", nullptr, Kind::Bool},
        {"stopListener", nullptr, Kind::Bool},
        {"getMemory", nullptr, Kind::TextNumber},
        {"setupConfig", Json{{"selected-map", Json::object()}, {"test-url", h.origin.url("/hello")}}.dump(),
         Kind::EmptyText},
        {"deleteFile", (h.dir / "home/nothing-here").string(), Kind::EmptyText},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        auto reply = h.call(c.method, c.data);
        ASSERT_TRUE(reply) << "no reply";
        EXPECT_EQ((*reply)["method"], c.method);
        // The code stays 0 even for the unknown provider names. In those rows any problem is told
        // in the data text, not by the code.
        EXPECT_EQ((*reply)["code"], 0);
        EXPECT_TRUE(hasKind((*reply)["data"], c.kind)) << reply->dump();
        // Json is the ordered variant, which keeps keys as they arrived, so this compares the
        // order on the wire. The default nlohmann type would sort them and hide a change.
        const std::vector<std::string> order = {"method", "data", "id", "code"};
        std::vector<std::string> keys;
        for (const auto &[k, v] : reply->items()) keys.push_back(k);
        EXPECT_EQ(keys, order);
    }
}

TEST_F(EngineLink, GetConfigGivesTheFileWithItsRulesUnderRuleAndFailsWithCode) {
    auto good = h.call("getConfig", (h.dir / "home/config.yaml").string());
    ASSERT_TRUE(good);
    const auto &data = (*good)["data"];
    // The engine hands the rules back under "rule", so the profile's own key must be gone and not
    // merely copied.
    EXPECT_FALSE(data.contains("rules"));
    EXPECT_EQ(data["rule"], Json({"DOMAIN,direct.test,DIRECT", "MATCH,Proxy"}));
    // The six nodes of the standard profile, from Fast to Hole.
    EXPECT_EQ(data["proxies"].size(), 6u);
    EXPECT_EQ(data["mixed-port"], h.mixedPort);

    h.dir.write("home/broken.yaml", "proxies: [unclosed\n");
    // One path holds YAML that cannot be parsed, the other does not exist. Both must give code -1
    // with a message in the data, not an empty object.
    for (const auto &path : {(h.dir / "home/broken.yaml").string(), (h.dir / "home/missing.yaml").string()}) {
        auto bad = h.call("getConfig", path);
        ASSERT_TRUE(bad);
        EXPECT_EQ((*bad)["code"], -1);
        EXPECT_TRUE((*bad)["data"].is_string() && !(*bad)["data"].get<std::string>().empty());
    }
}

TEST_F(EngineLink, ValidateConfigNamesWhatIsWrong) {
    // Each profile has a single mistake, and the answer must contain the word beside it. For the
    // last one that word is the key, not its bad value. DIRECT needs no definition, so only the
    // group type is wrong in the second.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"proxy-groups:\n  - {name: G, type: select, proxies: [Nowhere]}\n", "Nowhere"},
        {"proxy-groups:\n  - {name: G, type: teleport, proxies: [DIRECT]}\n", "teleport"},
        {"mode: sideways\n", "sideways"},
        {"proxies:\n  - {name: A, type: ss, x-standin: sleepy}\n", "x-standin"},
    };
    for (const auto &[yaml, word] : cases) {
        SCOPED_TRACE(yaml);
        // Each round overwrites the same file. It is not config.yaml, so the running profile's
        // file stays as it was.
        const auto path = h.dir.write("home/check.yaml", yaml);
        auto reply = h.call("validateConfig", path.string());
        ASSERT_TRUE(reply);
        EXPECT_NE((*reply)["data"].get<std::string>().find(word), std::string::npos) << reply->dump();
    }
}

TEST_F(EngineLink, LinesAreFramedByAnyLineBreakAndBadLinesAreSkipped) {
    // Sent raw, because the framing itself is under test. The first write holds an empty line, a
    // blank one and one that is no JSON, then request a ended by CR LF, b ended by a lone CR, and
    // the first half of c. The second write completes c, so the engine must join pieces across
    // reads.
    ASSERT_TRUE(h.peer.sendRaw("\r\n   \nnot json at all\r\n"
                               "{\"method\":\"getIsInit\",\"data\":null,\"id\":\"a\"}\r\n"
                               "{\"method\":\"forceGc\",\"data\":null,\"id\":\"b\"}\r{\"method\":\"getIsInit\","));
    ASSERT_TRUE(h.peer.sendRaw("\"data\":null,\"id\":\"c\"}\n"));
    std::vector<std::string> ids;
    // An answer to one of the bad lines would take up one of these three reads, and the ids would
    // no longer be a, b, c.
    for (int i = 0; i < 3; ++i) {
        auto line = h.peer.readLine(3s);
        ASSERT_TRUE(line);
        ids.push_back(Json::parse(*line)["id"]);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(EngineLink, EventsCarryAnEmptyIdAndLogsFlowOnlyWhileLoggingIsOn) {
    ASSERT_TRUE(h.call("startListener"));
    ASSERT_TRUE(h.call("startLog"));
    ASSERT_TRUE(h.callWith("changeProxy", {{"group-name", "Proxy"}, {"proxy-name", "Fast"}}));
    // Changing the selection writes a log line that names the node, which gives the test an event
    // it can cause at will.
    auto log =
        h.waitForEvent("log", [](const Json &d) { return d.value("Payload", "").find("Fast") != std::string::npos; });
    ASSERT_TRUE(log);
    EXPECT_EQ((*log)["LogLevel"], "info");
    ASSERT_TRUE(h.call("stopLog"));
    // Counted after the stopLog reply, so log lines sent before logging ended are already in the
    // list.
    const auto before = h.events.size();
    ASSERT_TRUE(h.callWith("changeProxy", {{"group-name", "Proxy"}, {"proxy-name", "Slow"}}));
    // A second round trip. A log line sent late, after the changeProxy reply but before this one,
    // would be read here and raise the count.
    ASSERT_TRUE(h.call("getIsInit"));
    EXPECT_EQ(h.events.size(), before);
    for (const auto &id : h.eventIds) EXPECT_EQ(id, "");
}

TEST_F(EngineLink, UnknownMethodsAndBadDataAreAnsweredWithErrorCode) {
    // An unknown method, parameters that are no JSON, and another method the engine does not
    // serve. Each must still be answered under its own id, or call would wait out its limit and
    // return nothing.
    for (const auto &[method, data] : std::vector<std::pair<std::string, Json>>{
             {"teleport", nullptr}, {"changeProxy", "not json"}, {"getRunTime", nullptr}}) {
        SCOPED_TRACE(method);
        auto reply = h.call(method, data);
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)["code"], -1);
    }
}

// The client deletes a profile's providers folder and, on clear-data, every
// entry of the profiles folder: folders go as a whole, links go as links.
TEST_F(EngineLink, DeleteFileRemovesFilesFoldersAndLinksBelowTheHomeFolderOnly) {
    namespace fs = std::filesystem;
    const fs::path home = h.dir / "home";
    // This folder is a sibling of home in the same temporary directory. Its file is the witness:
    // it disappears if a deletion follows a link or climbs out.
    const auto outside = h.dir.write("elsewhere/keep.txt", "x");
    const fs::path elsewhere = outside.parent_path();
    (void)h.dir.write("home/profiles/providers/7/proxies/a", "x");
    (void)h.dir.write("home/profiles/providers/7/rules/b", "x");
    (void)h.dir.write("home/profiles/providers/8/c", "x");
    (void)h.dir.write("home/profiles/9/d", "x");
    (void)h.dir.write("home/scratch/e", "x");
    fs::create_directories(home / "links");
    fs::create_directory_symlink(elsewhere, home / "links/out");       // a link that leads out
    fs::create_directory_symlink(elsewhere, home / "profiles/9/out");  // inside a folder to remove
    fs::create_directory_symlink(elsewhere, home / "links/out2");
    fs::create_symlink(outside, home / "links/file-out");
    // path is what the request names and gone is the entry checked afterwards. They differ where
    // path ends in a slash or contains "..", since a trailing slash on a link would make the check
    // look at the link's target.
    struct Case {
        const char *name;
        fs::path path;
        fs::path gone;
    };
    // The regular file of the first row is created while this table is built; the entries of the
    // other rows exist already.
    const Case removed[] = {
        {"a file", h.dir.write("home/profiles/1.yaml", "x"), home / "profiles/1.yaml"},
        {"a folder with folders in it", home / "profiles/providers/7", home / "profiles/providers/7"},
        {"a folder named with a trailing slash", home / "profiles/providers/8/", home / "profiles/providers/8"},
        {"a folder holding a link that leads out", home / "profiles/9", home / "profiles/9"},
        {"a link to a folder outside, as a link", home / "links/out", home / "links/out"},
        {"a link to a file outside, as a link", home / "links/file-out", home / "links/file-out"},
        {"a link named with a trailing slash, as a link", home / "links/out2/", home / "links/out2"},
        {"through \"..\" that stays inside", home / "profiles/../scratch", home / "scratch"},
    };
    for (const auto &c : removed) {
        auto reply = h.call("deleteFile", c.path.string());
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ((*reply)["data"], "") << c.name;
        // symlink_status looks at the link itself. A plain exists follows it, and would call a
        // leftover link removed if its target were gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(c.gone))) << c.name;
    }
    // Both folders inside it were deleted, yet the emptied parent must stay.
    EXPECT_TRUE(fs::exists(home / "profiles/providers"));
    EXPECT_TRUE(fs::exists(outside)) << "a link was followed";

    // The first table deleted this link, and a row below needs it again.
    fs::create_directory_symlink(elsewhere, home / "links/out");
    // Nothing should disappear here, so gone stays empty. A link may be deleted when it is the
    // last part of the path, but as a middle part it leads outside and the request is refused.
    // Paths that come out at the home folder itself are refused as well, however they are written.
    const Case refused[] = {
        {"outside", outside, {}},
        {"out through \"..\"", home / "../elsewhere/keep.txt", {}},
        {"out through a link", home / "links/out/keep.txt", {}},
        {"the home folder itself", home, {}},
        {"the home folder as \"..\"", home / "profiles/..", {}},
        {"the home folder's parent", home / "..", {}},
    };
    for (const auto &c : refused) {
        auto reply = h.call("deleteFile", c.path.string());
        ASSERT_TRUE(reply) << c.name;
        EXPECT_NE((*reply)["data"], "") << c.name;
    }
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(home / "profiles/providers"));
}

TEST_F(EngineLink, TheProcessEndsWhenTheLinkCloses) {
    // No request announces the end. Closing the link is all the engine gets, and it has to exit by
    // itself within 5 seconds.
    h.peer.closeConnection();
    auto status = h.engine.waitForExit(5s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, (ExitStatus{true, 0, 0}));
}

TEST_F(EngineLink, CrashRepliesThenEndsAbnormally) {
    // The reply has to arrive before the process dies, so the caller can tell a requested crash
    // from a lost link.
    auto reply = h.call("crash");
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["data"], true);
    auto status = h.engine.waitForExit(5s);
    ASSERT_TRUE(status);
    // Fails only for a normal exit with code 0. Both a signal and a non-zero code count as
    // abnormal.
    EXPECT_FALSE(status->exited && status->code == 0);
    EXPECT_TRUE(h.peer.waitForClose(2s));
}

TEST(EngineStart, AWrongArgumentOrNoListenerEndsWithAnError) {
    // No argument, one that is no number, one above the highest port 65535, and one too many. No
    // harness is used, because the engine should end before any link exists.
    for (const auto &args : std::vector<std::vector<std::string>>{{}, {"seventy"}, {"70000"}, {"1", "2"}}) {
        ChildProcess engine;
        ASSERT_TRUE(engine.start(pelko::testing::treePath(PELKO_ENGINE_PATH), args));
        auto status = engine.waitForExit(5s);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exited);
        EXPECT_NE(status->code, 0);
    }
    ChildProcess engine;
    // The argument is valid this time, so the failure comes from connecting.
    ASSERT_TRUE(engine.start(pelko::testing::treePath(PELKO_ENGINE_PATH),
                             {std::to_string(freeLoopbackPort())}));  // nobody listens there
    auto status = engine.waitForExit(5s);
    ASSERT_TRUE(status);
    EXPECT_NE(status->code, 0);
}

}  // namespace
}  // namespace pelko::testing
