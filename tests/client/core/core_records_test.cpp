/*
 * Checks how the records exchanged with the core read and write JSON. Writing is compared as exact
 * text where the order of the keys counts, and by single keys elsewhere. Reading goes through
 * fromJson() where the text is good, and through pelko::json::decode where a refusal is expected,
 * because decode leaves its value empty and the test can look at that. The tests share no state,
 * only parse(), and each builds its records from short literal texts.
 */
#include "models/core/action.h"
#include "models/core/core_event.h"
#include "models/core/delay.h"
#include "models/core/external_provider.h"
#include "models/core/params.h"
#include "models/core/proxies_data.h"

#include <gtest/gtest.h>

namespace {

Json parse(const char *text) { return Json::parse(text); }

TEST(ActionLine, WritesKeysInOrderWithDataAsGiven) {
    ChangeProxyParams p{QStringLiteral("G"), QStringLiteral("P")};
    // The parameters are dumped first and passed on as one JSON string, not as a nested object,
    // which is why the expected line holds escaped quotes inside data.
    const Action a{ActionMethod::changeProxy, Json(pelko::json::dumpText(p.toJson()).toStdString()),
                   QStringLiteral("changeProxy#1")};
    EXPECT_EQ(a.toJson().dump(),
              R"({"method":"changeProxy","data":"{\"group-name\":\"G\",\"proxy-name\":\"P\"}","id":"changeProxy#1"})");
    const Action b{ActionMethod::getIsInit, Json(), QStringLiteral("x")};
    // A default Json is null, and the key is still written: a method without parameters sends
    // "data":null.
    EXPECT_EQ(b.toJson().dump(), R"({"method":"getIsInit","data":null,"id":"x"})");

    // The line written directly is the same text, whatever the data holds.
    const Action c{ActionMethod::getTraffic, Json(true), QStringLiteral("getTraffic#1734000000000000abcdefgh")};
    // This text holds quotes, a backslash, characters beyond ASCII and a real line break. The dump
    // writes that break as an escape, so the only raw line break in line() is the one that ends
    // it.
    const Action d{ActionMethod::validateConfig, Json("/tmp/\"a\\b\"/中 é\n.yaml"), QStringLiteral("v#2")};
    const Action e{ActionMethod::deleteFile, Json::object({{"k", Json::array({1, 2.5, nullptr})}}),
                   QStringLiteral("d#3")};
    for (const Action &x : {a, b, c, d, e})
        EXPECT_EQ(x.line(), QByteArray::fromStdString(x.toJson().dump()) + '\n') << x.id.toStdString();
}

struct CodeCase {
    const char *line;
    bool reads;
    // Compared only when reads is true; rows that must be refused carry success just to fill the
    // field.
    ResultType code;
};

class ActionResultCode : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ActionResultCode, ReadsOnlyTheTwoCodes) {
    const auto c = GetParam();
    auto decoded = pelko::json::decode<ActionResult>(parse(c.line));
    // A fatal check, because the next step dereferences the value: a row that should read but does
    // not must stop here.
    ASSERT_EQ(decoded.value.has_value(), c.reads) << c.line << " " << decoded.error.toStdString();
    if (c.reads) {
        EXPECT_EQ(decoded.value->code, c.code);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ActionResultCode,
    ::testing::Values(CodeCase{R"({"method":"getIsInit","data":true,"id":"a"})", true, ResultType::success},
                      CodeCase{R"({"method":"getIsInit","data":true,"id":"a","code":null})", true, ResultType::success},
                      CodeCase{R"({"method":"getIsInit","data":true,"id":"a","code":0})", true, ResultType::success},
                      CodeCase{R"({"method":"getConfig","data":"bad","id":"a","code":-1})", true, ResultType::error},
                      CodeCase{R"({"method":"getIsInit","data":true,"id":"a","code":1})", false, ResultType::success},
                      CodeCase{R"({"method":"getIsInit","data":true,"id":"a","code":"0"})", false, ResultType::success},
                      CodeCase{R"({"method":"noSuchMethod","data":true,"id":"a"})", false, ResultType::success},
                      CodeCase{R"({"data":true,"id":"a"})", false, ResultType::success},
                      CodeCase{R"({"method":"getRunTime","data":1})", true, ResultType::success}));

// The code decides what becomes of the data. With -1 the data's text turns into the error message;
// with no code at all the reply counts as a success and the object is handed on unchanged.
TEST(ActionResultExt, ErrorMessageIsTheDataAsText) {
    auto r = ActionResult::fromJson(parse(R"({"method":"getConfig","data":"no such file","id":"a","code":-1})"));
    EXPECT_EQ(ActionResultExt::toResult(r), Result<Json>::error(QStringLiteral("no such file")));
    r = ActionResult::fromJson(parse(R"({"method":"getConfig","data":{"a":1},"id":"a"})"));
    EXPECT_EQ(ActionResultExt::toResult(r), Result<Json>::success(parse(R"({"a":1})")));
    EXPECT_FALSE(r.id->isEmpty());
}

TEST(CoreEvent, UnknownTypeIsRejected) {
    EXPECT_TRUE(pelko::json::decode<CoreEvent>(parse(R"({"type":"loaded","data":"p"})")).value);
    EXPECT_FALSE(pelko::json::decode<CoreEvent>(parse(R"({"type":"boom","data":"p"})")).value);
    // A missing type is refused just as an unknown one is.
    EXPECT_FALSE(pelko::json::decode<CoreEvent>(parse(R"({"data":"p"})")).value);
}

TEST(UpdateParams, WritesEngineKeysAndControllerValue) {
    UpdateParams p;
    p.externalController = ExternalControllerStatus::open;
    p.mode = Mode::global;
    const Json j = p.toJson();
    EXPECT_EQ(j["external-controller"], "127.0.0.1:9090");
    EXPECT_EQ(j["mode"], "global");
    // Neither this nor tun was set above, so these two checks pin the defaults, which are written
    // out and not left off.
    EXPECT_EQ(j["find-process-mode"], "always");
    EXPECT_TRUE(j["tun"].is_object());
    p.externalController = ExternalControllerStatus::close;
    // Closing the controller is written as an empty string.
    EXPECT_EQ(p.toJson()["external-controller"], "");
    Tun t;
    t.enable = true;
    // Equality looks into the nested tun: another tun makes the records differ, and putting the
    // record's own tun back gives an equal one.
    EXPECT_NE(p.copyWithTun(t), p);
    EXPECT_EQ(p.copyWithTun(p.tun), p);
}

TEST(ParamsRecords, WriteTheirKeys) {
    EXPECT_EQ(InitParams({QStringLiteral("/h"), 3}).toJson().dump(), R"({"home-dir":"/h","version":3})");
    // The inner braces build a map with the single pair G to P; the second member is the test URL.
    EXPECT_EQ(SetupParams({{{QStringLiteral("G"), QStringLiteral("P")}}, QStringLiteral("u")}).toJson().dump(),
              R"({"selected-map":{"G":"P"},"test-url":"u"})");
    EXPECT_EQ(UpdateGeoDataParams({QStringLiteral("t"), QStringLiteral("n")}).toJson().dump(),
              R"({"geo-type":"t","geo-name":"n"})");
}

// The value is cut, not rounded, so 12.9 reads as 12. A null value is accepted and leaves the
// field empty, which is different from a delay of 0.
TEST(Delay, ReadsValueTruncatedAndNeedsNameAndUrl) {
    auto d = Delay::fromJson(parse(R"({"name":"n","url":"u","value":12.9})"));
    EXPECT_EQ(d.value, 12);
    EXPECT_FALSE(d.phase);
    d = Delay::fromJson(parse(R"({"name":"n","url":"u","value":null,"phase":"dial","err":"x"})"));
    EXPECT_FALSE(d.value);
    EXPECT_EQ(d.phase, QStringLiteral("dial"));
    EXPECT_FALSE(pelko::json::decode<Delay>(parse(R"({"name":"n"})")).value);
}

TEST(ExternalProvider, ReadsEngineFormAndWritesIsoDate) {
    const auto p = ExternalProvider::fromJson(
        parse(R"({"name":"A","type":"Proxy","count":3.7,"vehicle-type":"HTTP","update-at":"2026-01-02T03:04:05Z",)"
              R"("subscription-info":{"Total":100}})"));
    // The count is cut in the same way as a delay: 3.7 becomes 3.
    EXPECT_EQ(p.count, 3);
    ASSERT_TRUE(p.subscriptionInfo);
    // Only Total is in the text, so the other three numbers fall back to 0.
    EXPECT_EQ(*p.subscriptionInfo, (SubscriptionInfo{0, 0, 100, 0}));
    EXPECT_EQ(ExternalProviderExt::updatingKey(p), QStringLiteral("provider_A"));
    // The written date gains milliseconds, so its text differs from the one read. The next check
    // therefore compares the moment after a second reading, not the text.
    EXPECT_EQ(p.toJson()["update-at"], "2026-01-02T03:04:05.000Z");
    EXPECT_EQ(ExternalProvider::fromJson(p.toJson()).updateAt, p.updateAt);
    EXPECT_FALSE(subscriptionInfoFormCore(nullptr));

    // Each text spoils one thing in an otherwise good record: no name, a count given as text, a
    // date that cannot be read, no vehicle-type.
    for (const char *bad :
         {R"({"type":"Proxy","count":1,"vehicle-type":"HTTP","update-at":"2026-01-02T03:04:05Z"})",
          R"({"name":"A","type":"Proxy","count":"1","vehicle-type":"HTTP","update-at":"2026-01-02T03:04:05Z"})",
          R"({"name":"A","type":"Proxy","count":1,"vehicle-type":"HTTP","update-at":"yesterday"})",
          R"({"name":"A","type":"Proxy","count":1,"update-at":"2026-01-02T03:04:05Z"})"})
        EXPECT_FALSE(pelko::json::decode<ExternalProvider>(parse(bad)).value) << bad;
}

TEST(ProxiesData, ReadsWrappedAndFlatShapes) {
    auto w = readProxiesReply(parse(R"({"proxies":{"G":{"name":"G","type":"Selector","all":[]}}})"));
    EXPECT_EQ(w.shape, ProxiesShape::wrapped);
    EXPECT_EQ(w.data.proxies.size(), 1);
    // The reply has no list of its own beside "proxies"; the "all" inside G belongs to G and must
    // not be taken for it.
    EXPECT_TRUE(w.data.all.isEmpty());

    // Without a "proxies" key the reply itself is the map. "code" and "Port" are left out although
    // they look like groups, and "n" is left out as a plain number, so D and G remain. Only G, the
    // Selector, enters the list of groups.
    auto f = readProxiesReply(
        parse(R"({"code":{"type":"Selector"},"Port":{"type":"Selector"},"G":{"type":"Selector","all":["D"]},)"
              R"("D":{"type":"Direct"},"n":5})"));
    EXPECT_EQ(f.shape, ProxiesShape::flat);
    EXPECT_EQ(f.data.proxies.keys(), (QList<QString>{QStringLiteral("D"), QStringLiteral("G")}));
    EXPECT_EQ(f.data.all, QList<QString>{QStringLiteral("G")});
}

// The reading that moves the maps out reads every reply as the copying one
// does, fails where it fails, and leaves the reply emptied.
TEST(ProxiesData, MovedAndCopiedReadsAgree) {
    const char *replies[] = {
        R"({"proxies":{"G":{"type":"Selector","now":"A"},"A":{"type":"Shadowsocks"}},"all":["G"]})",
        R"({"proxies":{"G":{"type":"URLTest"}},"all":null})",
        R"({"proxies":{}})",
        R"({"G":{"type":"Fallback"},"R":{"type":"Relay"},"L":{"type":"LoadBalance"},"D":{"type":"Direct"}})",
        R"({"G":{"type":7},"T":{"name":"untyped"},"code":{"type":"Selector"},"Port":{},"n":null})",
        R"({"proxies":"not a map","G":{"type":"Selector"}})",
    };
    for (const char *text : replies) {
        const Json reply = parse(text);
        const ProxiesReply copied = readProxiesReply(reply);
        // The moving reading empties its argument, so it gets a copy of its own.
        Json taken = reply;
        const ProxiesReply moved = readProxiesReply(std::move(taken));
        EXPECT_EQ(moved.shape, copied.shape) << text;
        EXPECT_EQ(moved.data, copied.data) << text;
        EXPECT_EQ(taken, Json::object()) << text;
    }
    for (const char *bad : {R"([1])", R"("text")", R"({"proxies":{},"all":5})", R"({"proxies":{},"all":[1]})"}) {
        // The temporary picks the moving overload, and the named const reply below picks the
        // copying one, so every bad text goes through both.
        EXPECT_THROW((void)readProxiesReply(parse(bad)), pelko::json::JsonError) << bad;
        const Json reply = parse(bad);
        EXPECT_THROW((void)readProxiesReply(reply), pelko::json::JsonError) << bad;
    }
}

}  // namespace
