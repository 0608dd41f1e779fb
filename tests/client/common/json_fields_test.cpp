/*
 * Reads fields of every JSON kind through each typed reader and compares the answers with a table.
 * The readers give an empty optional or a null pointer when a field is absent or of another kind,
 * and the defaulting forms must agree with them on every row. The remaining tests cover values
 * that are not objects and the difference between a null field and an absent one.
 */
#include "common/json_fields.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;
namespace json = pelko::json;

namespace {

// One object holding a field of every kind the readers meet.
const Json &body() {
    // Parsed once on first use and shared by the tests. "big" is 2^63 - 1, the largest signed
    // 64-bit value, and "huge" is 2^64 - 1, which fits only an unsigned one.
    static const Json b = Json::parse(R"({
        "text": "héllo", "empty": "", "null": null,
        "int": 42, "negative": -7, "big": 9223372036854775807, "huge": 18446744073709551615,
        "real": 2.9, "negativeReal": -2.9, "wholeReal": 3.0, "hugeReal": 1e300,
        "true": true, "false": false,
        "object": {"a": 1}, "array": [1, 2], "numeric": "12"
    })");
    return b;
}

// The answers expected for one key. An empty optional means that the reader must find nothing,
// which is not the same as finding an empty text or false.
struct Row {
    const char *key;
    std::optional<QString> text;
    std::optional<qint64> integer;
    std::optional<qint64> whole;
    std::optional<bool> flag;
    bool object = false;
};

}  // namespace

TEST(JsonFields, EachReaderTakesItsKindAndNothingElse) {
    const std::optional<qint64> none;
    // The integer reader refuses every real, even 3.0, while the whole number reader cuts toward
    // zero: 2.9 gives 2 and -2.9 gives -2. Both refuse 1e300 and 2^64 - 1, which do not fit the
    // signed range, and neither reads the text "12" as a number.
    const Row rows[] = {
        {.key = "text", .text = u"héllo"_s, .integer = none, .whole = none, .flag = {}},
        {.key = "empty", .text = u""_s, .integer = none, .whole = none, .flag = {}},
        {.key = "null", .text = {}, .integer = none, .whole = none, .flag = {}},
        {.key = "absent", .text = {}, .integer = none, .whole = none, .flag = {}},
        {.key = "int", .text = {}, .integer = 42, .whole = 42, .flag = {}},
        {.key = "negative", .text = {}, .integer = -7, .whole = -7, .flag = {}},
        {.key = "big",
         .text = {},
         .integer = std::numeric_limits<qint64>::max(),
         .whole = std::numeric_limits<qint64>::max(),
         .flag = {}},
        {.key = "huge", .text = {}, .integer = none, .whole = none, .flag = {}},
        {.key = "real", .text = {}, .integer = none, .whole = 2, .flag = {}},
        {.key = "negativeReal", .text = {}, .integer = none, .whole = -2, .flag = {}},
        {.key = "wholeReal", .text = {}, .integer = none, .whole = 3, .flag = {}},
        {.key = "hugeReal", .text = {}, .integer = none, .whole = none, .flag = {}},
        {.key = "true", .text = {}, .integer = none, .whole = none, .flag = true},
        {.key = "false", .text = {}, .integer = none, .whole = none, .flag = false},
        {.key = "object", .text = {}, .integer = none, .whole = none, .flag = {}, .object = true},
        {.key = "array", .text = {}, .integer = none, .whole = none, .flag = {}},
        {.key = "numeric", .text = u"12"_s, .integer = none, .whole = none, .flag = {}},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(json::textAt(body(), r.key), r.text) << r.key;
        EXPECT_EQ(json::integerAt(body(), r.key), r.integer) << r.key;
        EXPECT_EQ(json::wholeNumberAt(body(), r.key), r.whole) << r.key;
        EXPECT_EQ(json::flagAt(body(), r.key), r.flag) << r.key;
        EXPECT_EQ(json::objectAt(body(), r.key) != nullptr, r.object) << r.key;

        // The defaulting forms answer the same, or the default.
        EXPECT_EQ(json::textOr(body(), r.key, u"-"_s), r.text.value_or(u"-"_s)) << r.key;
        EXPECT_EQ(json::integerOr(body(), r.key, -1), r.integer.value_or(-1)) << r.key;
        EXPECT_EQ(json::wholeNumberOr(body(), r.key, -1), r.whole.value_or(-1)) << r.key;
        // With true as the default, the row holding false shows that a stored false is returned
        // and not taken for a missing value.
        EXPECT_EQ(json::flagOr(body(), r.key, true), r.flag.value_or(true)) << r.key;
    }
}

TEST(JsonFields, AnythingButAnObjectHasNoFields) {
    // The last value is a list whose element does have the key "a"; the lookup must not reach into
    // it.
    for (const Json &notObject : {Json(), Json(3), Json("text"), Json::array({Json::object({{"a", 1}})})}) {
        EXPECT_EQ(json::memberOf(notObject, "a"), nullptr) << notObject.dump();
        EXPECT_EQ(json::textOr(notObject, "a", u"d"_s), u"d"_s) << notObject.dump();
        EXPECT_EQ(json::valueOr(notObject, "a", 5), Json(5)) << notObject.dump();
    }
}

TEST(JsonFields, MemberKeepsNullWhileValueOrFallsBackOnIt) {
    // A null field still has a member to point to, so the null pointer is left to mean that the
    // key is absent.
    ASSERT_NE(json::memberOf(body(), "null"), nullptr);
    EXPECT_TRUE(json::memberOf(body(), "null")->is_null());
    EXPECT_EQ(json::valueOr(body(), "null", "d"), Json("d"));
    EXPECT_EQ(json::valueOr(body(), "absent", "d"), Json("d"));
    // The stored list comes back although the default is a text: this reader does not compare
    // kinds.
    EXPECT_EQ(json::valueOr(body(), "array", "d"), Json::array({1, 2}));
}
