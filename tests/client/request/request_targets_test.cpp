// The run-time override file as it is checked and read: every key known, every
// value of its kind, and a refused file names the first key it refused. The
// check and probe targets take what the file names and keep the rest.

#include "common/network_overrides.h"
#include "common/request/request_targets.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

TEST(RequestTargets, BuiltInAddressesAreWebAddresses) {
    const RequestTargets t = RequestTargets::builtIn();
    for (const QString &u : t.ipCheckUrls) EXPECT_TRUE(u.startsWith(u"http"_s)) << u.toStdString();
    for (const QString &u : t.connCheckUrls) EXPECT_TRUE(u.startsWith(u"https://"_s)) << u.toStdString();
    ASSERT_EQ(t.probeTargetUrls.size(), 3);
    for (const QString &url : t.probeTargetUrls) EXPECT_TRUE(url.startsWith(u"http"_s)) << url.toStdString();
    for (const QString &url : {t.delayTestUrl, t.reachTestUrl, t.crossCheckTestUrl}) {
        EXPECT_TRUE(url.startsWith(u"http://"_s)) << url.toStdString();
        EXPECT_TRUE(url.endsWith(u"/generate_204"_s)) << url.toStdString();
    }
}

TEST(NetworkOverrides, EveryKeyIsCheckedAgainstItsKind) {
    struct Row {
        const char *name;
        QByteArray json;
        const char *refusal;  // empty: accepted
    };
    const Row rows[] = {
        {"nothing", "{}", ""},
        {"gateway table", R"({"hostA1":"gw-a.test","addrE":"127.0.0.2","addrV":"::1","builtinPort":8443})", ""},
        {"lists", R"({"cdnSeeds":["127.0.0.3"],"cdnRanges":["127.0.0.0/8","fd00::/8"],"rescueUrls":[]})", ""},
        {"host and port", R"({"analyticsHostEu":"127.0.0.1:4431","analyticsHostUs":"sink.test"})", ""},
        {"mirror off", R"({"updateMirrorBase":""})", ""},
        {"labels", R"({"rescueHkdfInfo":"abcdefghijklmn","rescueAad":"uvwxyz"})", ""},
        {"not json", "{", "not JSON"},
        {"not an object", "[1]", "not a JSON object"},
        {"a key twice", R"({"hostA1":"gw-a.test","addrE":"127.0.0.2","hostA1":"gw-b.test"})",
         R"("hostA1" is named twice)"},
        {"unknown key", R"({"hostA1":"gw-a.test","apiKey":"ffff"})", R"("apiKey" is no override key)"},
        {"host with a path", R"({"hostA1":"gw-a.test/x"})", R"("hostA1" must be a host name or IP address)"},
        {"address out of range", R"({"addrE":"127.0.0.256"})", R"("addrE" must be an IP address, not "127.0.0.256")"},
        {"IPv6 where IPv4 is due", R"({"internetProbeAddr":"::1"})", R"("internetProbeAddr" must be an IPv4 address)"},
        {"port as text", R"({"builtinPort":"443"})",
         R"("builtinPort" must be a port number from 1 to 65535, not "443")"},
        {"port 0", R"({"cdnProbePort":0})", R"("cdnProbePort" must be a port number)"},
        {"port too large", R"({"internetProbePort":65536})", R"("internetProbePort" must be a port number)"},
        {"address without a scheme", R"({"delayTestUrl":"127.0.0.1:9/generate_204"})",
         R"("delayTestUrl" must be an http or https address)"},
        {"another scheme", R"({"manifestUrl":"file:///etc/passwd"})",
         R"("manifestUrl" must be an http or https address)"},
        {"plain http resolver", R"({"resolverR1":"http://127.0.0.2:9/resolve"})",
         R"("resolverR1" must be an https address)"},
        {"six of seven", R"({"ipCheckUrls":["http://a/","http://b/","http://c/","http://d/","http://e/","http://f/"]})",
         R"("ipCheckUrls" must be a list of 7 http or https addresses)"},
        {"no probe target", R"({"probeTargetUrls":[]})", R"("probeTargetUrls" must be a list of one or more)"},
        {"a list item not a text", R"({"probeTargetUrls":["http://127.0.0.1:9/a",1]})", R"("probeTargetUrls" must be)"},
        {"a range without a prefix", R"({"cdnRanges":["104.16.0.0"]})", R"("cdnRanges" must be a list of address/)"},
        {"a geodata folder without its slash", R"({"geodataBaseUrl":"http://127.0.0.1:9/geo"})",
         R"("geodataBaseUrl" must be an http or https address ending with "/")"},
        {"a secret of capitals", R"({"appSecretHex":"ABCD"})", R"("appSecretHex" must be 64 lower-case)"},
        {"a label too short", R"({"rescueHkdfInfo":"pelko-rescue"})",
         R"("rescueHkdfInfo" must be 14 printable ASCII characters, not "pelko-rescue")"},
        {"a label not ASCII", R"({"rescueAad":"pelkó1"})", R"("rescueAad" must be 6 printable ASCII characters)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Result<NetworkOverrides> parsed = NetworkOverrides::parse(row.json);
        const QString refusal = QString::fromUtf8(row.refusal);
        ASSERT_EQ(parsed.ok(), refusal.isEmpty()) << parsed.error().toStdString();
        if (!refusal.isEmpty()) {
            EXPECT_TRUE(parsed.error().startsWith(refusal)) << parsed.error().toStdString();
        }
    }
}

// The file is read only when it is a regular file no one else can change;
// a pipe or a device is refused at once instead of holding the start.
TEST(NetworkOverrides, OnlyARegularFileOnlyItsOwnerCanChangeIsRead) {
    const pelko::testing::TempDir dir;
    const std::string good = dir.write("good.json", R"({"hostA1":"gw-a.test"})").string();
    const std::string groupWritable = dir.write("group.json", R"({"hostA1":"gw-a.test"})").string();
    ::chmod(groupWritable.c_str(), 0664);
    const std::string worldWritable = dir.write("world.json", R"({"hostA1":"gw-a.test"})").string();
    ::chmod(worldWritable.c_str(), 0646);
    const std::string fifo = (dir.path() / "fifo.json").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        const char *name;
        std::string path;
        const char *refusal;  // empty: read
    };
    const Row rows[] = {
        {"a regular file of its own", good, ""},
        {"a pipe", fifo, "not a regular file"},
        {"a folder", dir.path().string(), "not a regular file"},
        {"a device", "/dev/zero", "not a regular file"},
        {"writable by its group", groupWritable, "others can change it"},
        {"writable by everyone", worldWritable, "others can change it"},
        {"missing", (dir.path() / "missing.json").string(), "cannot be read"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        qputenv("PELKO_NETWORK_OVERRIDES", QByteArray::fromStdString(row.path));
        auto loading = std::async(std::launch::async, [] { return NetworkOverrides::load(); });
        if (loading.wait_for(5s) != std::future_status::ready) {
            // Lets a reader stuck on the pipe go before the failure is told.
            const int unblock = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (unblock >= 0) ::close(unblock);
            ADD_FAILURE() << "the read of the override file did not end";
            loading.wait();
            continue;
        }
        const Result<NetworkOverrides> loaded = loading.get();
        if (*row.refusal == '\0') {
            EXPECT_TRUE(loaded.ok()) << loaded.error().toStdString();
        } else {
            ASSERT_FALSE(loaded.ok());
            EXPECT_TRUE(loaded.error().endsWith(QString::fromLatin1(row.refusal)) ||
                        loaded.error().contains(QString::fromLatin1(row.refusal)))
                << loaded.error().toStdString();
        }
    }
    qunsetenv("PELKO_NETWORK_OVERRIDES");
}

TEST(RequestTargets, TakeWhatTheOverridesNameAndKeepTheRest) {
    const Result<NetworkOverrides> overrides = NetworkOverrides::parse(
        R"({"probeTargetUrls":["http://127.0.0.1:9/a","http://127.0.0.1:9/b"],)"
        R"("reachTestUrl":"http://127.0.0.1:9/r","guestWarmUpUrl":"http://127.0.0.1:9/w",)"
        R"("connCheckUrls":["https://127.0.0.1:9/yt","https://127.0.0.1:9/ig","https://127.0.0.1:9/fb",)"
        R"("https://127.0.0.1:9/g"],"hostA1":"gw-a.test"})");
    ASSERT_TRUE(overrides.ok()) << overrides.error().toStdString();
    const RequestTargets builtIn = RequestTargets::builtIn();
    RequestTargets t = builtIn;
    t.apply(*overrides);
    EXPECT_EQ(t.probeTargetUrls, (QStringList{u"http://127.0.0.1:9/a"_s, u"http://127.0.0.1:9/b"_s}));
    EXPECT_EQ(t.reachTestUrl, u"http://127.0.0.1:9/r"_s);
    EXPECT_EQ(t.guestWarmUpUrl, u"http://127.0.0.1:9/w"_s);
    EXPECT_EQ(t.connCheckUrls[0], u"https://127.0.0.1:9/yt"_s);
    EXPECT_EQ(t.connCheckUrls[3], u"https://127.0.0.1:9/g"_s);
    EXPECT_EQ(t.ipCheckUrls, builtIn.ipCheckUrls);
    EXPECT_EQ(t.delayTestUrl, builtIn.delayTestUrl);
    EXPECT_EQ(t.crossCheckTestUrl, builtIn.crossCheckTestUrl);
}

}  // namespace
