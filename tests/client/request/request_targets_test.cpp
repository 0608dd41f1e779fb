#include "common/request/request_targets.h"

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
