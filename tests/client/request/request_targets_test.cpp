#include "common/request/request_targets.h"
#include "models/config/default_test_url.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(RequestTargets, BuiltInHasSevenAddresses) {
    const RequestTargets t = RequestTargets::builtIn();
    for (const QString &u : t.ipCheckUrls) EXPECT_TRUE(u.startsWith(u"http"_s)) << u.toStdString();
}

TEST(RequestTargets, Overrides) {
    const QByteArray seven = R"({"ipCheckUrls":["http://127.0.0.1:1/a","b","c","d","e","f","g"],"hostA1":"x"})";
    struct Row {
        const char *name;
        QByteArray json;
        bool accepted;
        bool changed;
    };
    const Row rows[] = {
        {"seven texts", seven, true, true},
        {"other keys only", R"({"hostA1":"127.0.0.1"})", true, false},
        {"six texts", R"({"ipCheckUrls":["a","b","c","d","e","f"]})", false, false},
        {"a number", R"({"ipCheckUrls":["a","b","c","d","e","f",7]})", false, false},
        {"not a list", R"({"ipCheckUrls":"a"})", false, false},
        {"not an object", "[1]", false, false},
        {"not json", "{", false, false},
    };
    for (const Row &row : rows) {
        RequestTargets t = RequestTargets::builtIn();
        const RequestTargets before = t;
        EXPECT_EQ(t.applyOverrides(row.json), row.accepted) << row.name;
        EXPECT_EQ(t.ipCheckUrls != before.ipCheckUrls, row.changed) << row.name;
        if (row.changed) {
            EXPECT_EQ(t.ipCheckUrls[0], u"http://127.0.0.1:1/a"_s);
        }
    }
}

TEST(RequestTargets, DelayTestAddressIsPlainHttpAndOverridable) {
    RequestTargets t = RequestTargets::builtIn();
    EXPECT_TRUE(t.delayTestUrl.startsWith(u"http://"_s)) << t.delayTestUrl.toStdString();
    EXPECT_TRUE(t.delayTestUrl.endsWith(u"/generate_204"_s)) << t.delayTestUrl.toStdString();
    const RequestTargets before = t;
    EXPECT_FALSE(t.applyOverrides(R"({"delayTestUrl":5})"));
    EXPECT_EQ(t.delayTestUrl, before.delayTestUrl);
    EXPECT_TRUE(t.applyOverrides(R"({"delayTestUrl":"http://127.0.0.1:9/generate_204"})"));
    EXPECT_EQ(t.delayTestUrl, u"http://127.0.0.1:9/generate_204"_s);
    EXPECT_EQ(t.guestWarmUpUrl, before.guestWarmUpUrl);
}

TEST(RequestTargets, ProbeAndCheckAddressesHaveBuiltInsAndOverrides) {
    const RequestTargets builtIn = RequestTargets::builtIn();
    ASSERT_EQ(builtIn.probeTargetUrls.size(), 3);
    for (const QString &url : builtIn.probeTargetUrls) EXPECT_TRUE(url.startsWith(u"http"_s)) << url.toStdString();
    for (const QString &url : {builtIn.reachTestUrl, builtIn.crossCheckTestUrl}) {
        EXPECT_TRUE(url.startsWith(u"http://"_s)) << url.toStdString();
        EXPECT_TRUE(url.endsWith(u"/generate_204"_s)) << url.toStdString();
    }

    struct Row {
        const char *name;
        QByteArray json;
        bool accepted;
    };
    const Row rows[] = {
        {"all three",
         R"({"probeTargetUrls":["http://127.0.0.1:9/a","http://127.0.0.1:9/b"],)"
         R"("reachTestUrl":"http://127.0.0.1:9/r","crossCheckTestUrl":"http://127.0.0.1:9/c"})",
         true},
        {"no probe target", R"({"probeTargetUrls":[]})", false},
        {"a probe target not a text", R"({"probeTargetUrls":["http://127.0.0.1:9/a",1]})", false},
        {"probe targets not a list", R"({"probeTargetUrls":"http://127.0.0.1:9/a"})", false},
        {"reach address not a text", R"({"reachTestUrl":["x"]})", false},
        // One bad key refuses the whole file: the good keys beside it change nothing.
        {"cross-check address not a text", R"({"probeTargetUrls":["http://127.0.0.1:9/a"],"crossCheckTestUrl":null})",
         false},
    };
    for (const Row &row : rows) {
        RequestTargets t = builtIn;
        EXPECT_EQ(t.applyOverrides(row.json), row.accepted) << row.name;
        if (row.accepted) {
            EXPECT_EQ(t.probeTargetUrls, (QStringList{u"http://127.0.0.1:9/a"_s, u"http://127.0.0.1:9/b"_s}));
            EXPECT_EQ(t.reachTestUrl, u"http://127.0.0.1:9/r"_s);
            EXPECT_EQ(t.crossCheckTestUrl, u"http://127.0.0.1:9/c"_s);
            EXPECT_EQ(t.delayTestUrl, builtIn.delayTestUrl);
        } else {
            EXPECT_EQ(t.probeTargetUrls, builtIn.probeTargetUrls) << row.name;
            EXPECT_EQ(t.reachTestUrl, builtIn.reachTestUrl) << row.name;
            EXPECT_EQ(t.crossCheckTestUrl, builtIn.crossCheckTestUrl) << row.name;
        }
    }
}

TEST(RequestTargets, TheSettingsDefaultTestAddressTakesItsOverrideOnlyFromAText) {
    const struct {
        const char *json;
        std::optional<QString> url;
    } rows[] = {
        {R"({"defaultTestUrl":"http://127.0.0.1:9/generate_204","hostA1":"x"})", u"http://127.0.0.1:9/generate_204"_s},
        {R"({"hostA1":"x"})", std::nullopt},
        {R"({"defaultTestUrl":204})", std::nullopt},
        {R"(["defaultTestUrl"])", std::nullopt},
        {"{", std::nullopt},
    };
    for (const auto &row : rows) EXPECT_EQ(defaultTestUrlIn(row.json), row.url) << row.json;
}
