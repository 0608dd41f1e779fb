/*
 * Checks how a gateway result becomes what a shop screen uses. shopMap turns the result into a
 * map, requireShopResult takes such a map and gives either its data or an error message, and
 * formatMoney writes whole cents as text. The first two have to agree on the map's keys, since one
 * writes what the other reads.
 */
#include "common/panel/shop_result.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Json parsed(const char *text) { return Json::parse(text); }

TEST(ShopMap, ExpiredFirstThenSuccessThenTheRest) {
    struct Case {
        const char *name;
        // The third part may be missing. shopMap then writes "data":null instead of leaving the
        // key out, because requireShopResult treats a map without that key as a failure.
        GwResult result;
        const char *map;
    };
    const Case cases[] = {
        {"expired, whatever its message",
         {4003, u"gone"_s, Json(1)},
         R"({"success":false,"message":"登录信息已过期，请退出后重新登录再试"})"},
        {"success with a list", {0, u"ok"_s, Json::array({1, 2})}, R"({"data":[1,2]})"},
        {"success without data", {0, u"ok"_s, std::nullopt}, R"({"data":null})"},
        {"refused with a message",
         {4100, u"no plan"_s, Json(1)},
         R"({"success":false,"code":4100,"message":"no plan"})"},
        {"refused without a message",
         {7, QString(), std::nullopt},
         R"({"success":false,"code":7,"message":"操作失败"})"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // Key order is part of the map the screens see.
        EXPECT_EQ(shopMap(k.result).dump(), parsed(k.map).dump());
    }
}

// A map fails if success is the boolean false, if code is present but not the integer 0, or if
// data is missing.
TEST(RequireShopResult, DataOnlyWithoutAFailureElseMessageOrFallback) {
    struct Case {
        const char *name;
        const char *map;
        std::optional<const char *> data;  // none: fails with `message`
        QString message;
    };
    // Code 7 fails even beside success true, while the text "false" does not count as a failure.
    // Messages are trimmed, 42 becomes text, and a blank or null one gives the fallback.
    const Case cases[] = {
        {"data alone", R"({"data":[1]})", "[1]", {}},
        {"null data", R"({"data":null})", "null", {}},
        {"code 0 and success true", R"({"success":true,"code":0,"data":{"a":1}})", R"({"a":1})", {}},
        {"success but no data key", R"({"success":true})", std::nullopt, u"fallback"_s},
        {"code 7 with blank message", R"({"success":true,"code":7,"message":"   "})", std::nullopt, u"fallback"_s},
        {"real 0.0 is no integer 0", R"({"code":0.0,"data":1})", std::nullopt, u"fallback"_s},
        {"failure with trimmed message", R"({"success":false,"message":"  card declined \n"})", std::nullopt,
         u"card declined"_s},
        {"failure with a number as message", R"({"success":false,"message":42})", std::nullopt, u"42"_s},
        {"failure with null message", R"({"success":false,"message":null,"data":1})", std::nullopt, u"fallback"_s},
        {"success text is no boolean false", R"({"success":"false","data":2})", "2", {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        const auto r = requireShopResult(parsed(k.map), u"fallback"_s);
        if (k.data) {
            ASSERT_TRUE(r.ok()) << r.error().message.toStdString();
            EXPECT_EQ(r.value(), parsed(*k.data));
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().message, k.message);
        }
    }
}

// 5 cents split into 0 units and a remainder padded to 05. The last value is 2^53 + 1; as a double
// it would round down and end in .92.
TEST(FormatMoney, WholeUnitsAndTwoDigitsOfCents) {
    EXPECT_EQ(formatMoney(1999, u"USD"_s), u"USD 19.99"_s);
    EXPECT_EQ(formatMoney(5, u"USD"_s), u"USD 0.05"_s);
    EXPECT_EQ(formatMoney(100, u"EUR"_s), u"EUR 1.00"_s);
    // Beyond what a double holds exactly.
    EXPECT_EQ(formatMoney(9007199254740993, u"CNY"_s), u"CNY 90071992547409.93"_s);
}

}  // namespace
