// What the stand-in makes of the configuration it loads: the digest of the
// exact bytes it read, provider files kept inside the home folder, malformed
// YAML refused with a message, and URL-test groups that measure themselves.
#include "engine_harness.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

namespace pelko::testing {
namespace {

// Returns the digest as lower-case hex, two digits a byte, so 64 characters for SHA-256. The
// buffer has room for the largest digest OpenSSL knows; len says how much of it was filled.
std::string sha256Hex(const std::string &bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), md.data(), &len, EVP_sha256(), nullptr);
    std::string out;
    // Two digits and the terminating null that snprintf writes.
    char hex[3];
    for (unsigned i = 0; i < len; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", md[i]);
        out += hex;
    }
    return out;
}

class EngineConfig : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running against an engine that did not start.
    void SetUp() override { ASSERT_TRUE(h.start()) << h.engine.error(); }
    // Asks the engine to load home/config.yaml and returns its answer: empty when the
    // configuration was accepted, otherwise the error message. A missing reply becomes a text of
    // its own, so a comparison fails readably instead of reading an empty optional.
    std::string setup() {
        auto r = h.callWith("setupConfig", {{"selected-map", Json::object()}, {"test-url", h.origin.url("/hello")}});
        return r ? (*r)["data"].get<std::string>() : "no reply";
    }
    // The reply's data is itself JSON text, hence the second parse before the digest can be read.
    std::string status() {
        auto r = h.callWith("schedulerPolicy", {{"op", "status"}});
        return r ? Json::parse((*r)["data"].get<std::string>())["config_sha256"].get<std::string>() : "no reply";
    }
    EngineHarness h;
};

TEST_F(EngineConfig, TheDigestIsOfTheBytesLoadedNotOfTheFileAsItIsLater) {
    const std::string first = h.standardProfile();
    h.initAndSetup(first);
    EXPECT_EQ(status(), sha256Hex(first));

    // The client writes the next configuration before it asks for the set-up.
    h.dir.write("home/config.yaml", first + "# next\n");
    // The file on disk has already changed, so a digest computed from it on demand would fail
    // here; only the next set-up may move the value.
    EXPECT_EQ(status(), sha256Hex(first));
    ASSERT_EQ(setup(), "");
    EXPECT_EQ(status(), sha256Hex(first + "# next\n"));
}

TEST_F(EngineConfig, ProviderFilesStayInsideTheHomeFolder) {
    h.dir.write("home/providers/in.yaml", "proxies:\n  - {name: a, type: ss}\n");
    // The file outside really exists and holds valid proxies, so a refusal can't come from a
    // missing or broken file.
    h.dir.write("outside.yaml", "proxies:\n  - {name: a, type: ss}\n  - {name: b, type: ss}\n");
    h.initAndSetup(h.standardProfile() + "proxy-providers:\n  rel: {type: file, path: ./providers/in.yaml}\n");
    auto one = h.call("getExternalProvider", "rel");
    ASSERT_TRUE(one);
    const auto rel = Json::parse((*one)["data"].get<std::string>());
    EXPECT_EQ(rel["count"], 1) << "a relative path is taken from the home folder";
    EXPECT_EQ(rel["path"], (h.dir / "home/providers/in.yaml").string());

    // Absolute and relative ways out of the home folder. "providers/../../outside.yaml" begins
    // inside it and ends one level above, so looking at the start of the path alone would let it
    // through.
    for (const std::string &path : {(h.dir / "outside.yaml").string(), std::string("../outside.yaml"),
                                    std::string("providers/../../outside.yaml"), std::string("/etc/passwd")}) {
        SCOPED_TRACE(path);
        const std::string yaml = h.standardProfile() + "proxy-providers:\n  p: {type: file, path: \"" + path + "\"}\n";
        h.dir.write("home/config.yaml", yaml);
        EXPECT_NE(setup().find("outside the home folder"), std::string::npos);
        // The same text goes through both entries, since validateConfig is given a path while
        // setup() has the engine load home/config.yaml.
        const auto check = h.dir.write("home/check.yaml", yaml);
        auto valid = h.call("validateConfig", check.string());
        ASSERT_TRUE(valid);
        EXPECT_NE((*valid)["data"].get<std::string>().find("outside the home folder"), std::string::npos);
    }
    // Only the first, accepted profile names the provider "rel"; the refused ones call theirs "p".
    auto still = h.call("getExternalProvider", "rel");
    ASSERT_TRUE(still);
    EXPECT_NE((*still)["data"], "") << "a refused set-up keeps the running profile";
}

TEST_F(EngineConfig, MalformedYamlIsRefusedWithTheParsersMessage) {
    h.initAndSetup(h.standardProfile());
    // An unclosed list, an unclosed map and a second mapping value on one line.
    for (const std::string yaml : {"proxies: [a, b\n", "proxies: {a: 1\n", "a: b: c\n"}) {
        SCOPED_TRACE(yaml);
        const auto path = h.dir.write("home/check.yaml", yaml);
        auto reply = h.call("validateConfig", path.string());
        ASSERT_TRUE(reply);
        // rfind with position 0 looks only at the start of the string, so this tests for the
        // prefix "yaml: ".
        EXPECT_EQ((*reply)["data"].get<std::string>().rfind("yaml: ", 0), 0u) << reply->dump();
        h.dir.write("home/config.yaml", yaml);
        EXPECT_EQ(setup().rfind("yaml: ", 0), 0u);
    }
    // After three refused set-ups the engine must still answer from the profile loaded at the
    // start.
    auto proxies = h.call("getProxies");
    ASSERT_TRUE(proxies);
    EXPECT_TRUE((*proxies)["data"]["proxies"].contains("Fast"));
}

TEST_F(EngineConfig, UrlTestGroupsWithAnIntervalMeasureThemselvesAndPushDelays) {
    std::string profile = h.standardProfile();
    // The group is placed just before "rules:", so it becomes the last entry of the list above it.
    // This relies on the standard profile keeping its groups there; if "rules:" is not found,
    // insert throws.
    profile.insert(profile.find("rules:\n"),
                   R"(  - {name: "Timed", type: url-test, proxies: [Slow, Dead, Fast], url: ")" +
                       h.origin.url("/hello") + "\", interval: 300}\n");
    h.initAndSetup(profile);
    // Nobody asked for a delay test; the group did.
    for (const std::string name : {"Fast", "Dead", "Slow"})
        EXPECT_TRUE(h.waitForEvent("delay", [&](const Json &d) { return d["name"] == name; })) << name;
    auto reply = h.call("getProxies");
    ASSERT_TRUE(reply);
    // Fast stands last in the group's list, so it can be the current member only because of the
    // measurements, not because of its position.
    EXPECT_EQ((*reply)["data"]["proxies"]["Timed"]["now"], "Fast");
}

}  // namespace
}  // namespace pelko::testing
