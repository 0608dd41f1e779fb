/*
 * Checks the JSON layer against exact texts and against the library it builds on. Values go out
 * through dump and come back through parse and the typed readers, which shows that large integers,
 * key order and the split between integers and reals survive. Parsing reports failure in its
 * outcome instead of throwing, while the typed readers throw on a wrong kind. The later tests
 * compare parse with the library's own reading and hold every way of parsing to one nesting limit.
 */
#include "common/json.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using pelko::json::Number;

TEST(Json, SixtyFourBitIntegersSurviveARoundTrip) {
    // Snowflake ids exceed 2^53; a double would change them.
    const qint64 id = 7'245'891'234'567'890'123LL;
    const Json j = {{"id", id}};
    const auto text = pelko::json::dump(j);
    EXPECT_EQ(text, QByteArray(R"({"id":7245891234567890123})"));
    const auto back = pelko::json::parse(text);
    ASSERT_TRUE(back.value);
    qint64 read = 0;
    pelko::json::read(back.value->at("id"), read);
    EXPECT_EQ(read, id);
}

TEST(Json, KeyOrderIsTheWritersOrder) {
    Json j = Json::object();
    j["zeta"] = 1;
    j["alpha"] = 2;
    j["mixed-port"] = 3;
    // An object type that sorts its keys would put "alpha" first here.
    EXPECT_EQ(pelko::json::dump(j), QByteArray(R"({"zeta":1,"alpha":2,"mixed-port":3})"));
}

TEST(Json, QtTypesConvertBothWays) {
    const QList<QString> list{u"a"_s, u"中"_s};
    const QMap<QString, qint64> map{{u"b"_s, 2}, {u"a"_s, 1}};
    const std::optional<QString> none;
    const Json j = {{"list", list}, {"map", map}, {"none", none}, {"bytes", QByteArray("x")}};
    // The map comes out as a, b although it was filled the other way round, because QMap iterates
    // in key order. The empty optional is written as null and is read back as empty.
    EXPECT_EQ(pelko::json::dumpText(j), uR"({"list":["a","中"],"map":{"a":1,"b":2},"none":null,"bytes":"x"})"_s);
    EXPECT_EQ(j.at("list").get<QList<QString>>(), list);
    EXPECT_EQ((j.at("map").get<QMap<QString, qint64>>()), map);
    EXPECT_EQ(j.at("none").get<std::optional<QString>>(), std::nullopt);
}

TEST(Json, IntegersAndRealsStayApart) {
    Number n;
    pelko::json::read(Json::parse("1.5"), n);
    EXPECT_FALSE(n.isInteger());
    EXPECT_EQ(n.toString(), u"1.5"_s);
    pelko::json::read(Json::parse("3"), n);
    EXPECT_TRUE(n.isInteger());
    EXPECT_EQ(Json(n).dump(), "3");
    // A real with a whole value keeps its decimal point, so reading the text again gives a real
    // and not an integer.
    EXPECT_EQ(Json(Number(2.0)).dump(), "2.0");
    EXPECT_EQ(Number(1), Number(1.0));
    // Number(1) and Number(1.0) compare equal, so their hashes must match too, or a hash container
    // could hold both as separate keys.
    EXPECT_EQ(qHash(Number(1)), qHash(Number(1.0)));
}

struct StrictCase {
    const char *name;
    const char *json;
    bool ok;
};

class StrictReaders : public ::testing::TestWithParam<StrictCase> {};

TEST_P(StrictReaders, RejectWrongKinds) {
    const auto &c = GetParam();
    const Json j = Json::parse(c.json);
    bool ok = true;
    try {
        // The start of the case name picks the reader: "string", "bool", and anything else the
        // integer reader. A new case has to be named accordingly.
        if (std::string(c.name).starts_with("string")) {
            QString s;
            pelko::json::read(j, s);
        } else if (std::string(c.name).starts_with("bool")) {
            bool b = false;
            pelko::json::read(j, b);
        } else {
            qint64 i = 0;
            pelko::json::read(j, i);
        }
    } catch (const pelko::json::JsonError &) {
        ok = false;
    }
    EXPECT_EQ(ok, c.ok) << c.name << " " << c.json;
}

// Only the integer reader bends: it accepts the real 12.9, but neither true nor the text "12". A
// number is not accepted as a text, nor 1 as a bool.
INSTANTIATE_TEST_SUITE_P(
    Kinds, StrictReaders,
    ::testing::Values(StrictCase{"string_from_string", R"("a")", true}, StrictCase{"string_from_number", "443", false},
                      StrictCase{"bool_from_bool", "true", true}, StrictCase{"bool_from_number", "1", false},
                      StrictCase{"int_from_real", "12.9", true}, StrictCase{"int_from_bool", "true", false},
                      StrictCase{"int_from_string", R"("12")", false}));

TEST(Json, RealTruncatesTowardZero) {
    qint64 i = 0;
    pelko::json::read(Json::parse("-12.9"), i);
    // Rounding down would give -13.
    EXPECT_EQ(i, -12);
}

TEST(Json, ParseReportsTheDecodersErrorWithoutThrowing) {
    const auto bad = pelko::json::parse(QByteArray("{\"a\":"));
    EXPECT_FALSE(bad.value);
    EXPECT_FALSE(bad.error.isEmpty());
}

// Builds an object with the keys k0 to k(count - 1), each holding its own number, followed by the
// given members. Every generated pair ends in a comma, so an empty last part would leave invalid
// JSON.
std::string manyKeys(int count, const std::string &last) {
    std::string out = "{";
    for (int i = 0; i < count; ++i) out += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    return out + last + "}";
}

// parse builds its documents itself: each is the library's own reading of the
// same text, kinds, key order and repeated keys (first place, last value)
// alike, small maps and maps large enough to be indexed, maps and lists one
// after another at the same depth (none keeps what the one before it held); a
// text it refuses gets the library's message.
TEST(Json, ParseGivesTheLibrarysDocumentAndMessages) {
    // In the third text the repeated keys leave {"a":{"c":3},"b":[4]}. The fourth does the same in
    // a map of 40 keys, where k7 must change its value without moving to the end.
    const std::string texts[] = {
        R"({"zeta":1,"alpha":[true,false,null],"m":{"b":"x","a":{}},"e":[]})",
        R"([1,-2,18446744073709551615,-9223372036854775808,2.5,-0.0,1e300,"\u00e9\n\"",[[]],{}])",
        R"({"a":1,"b":2,"a":{"c":3},"b":[4]})",
        manyKeys(40, R"("k7":"again","k39":[1,{"k1":2,"k1":3}])"),
        R"([{"a":1,"b":2},{"c":3},[4,5],{"a":[6]},[{"x":1},{"y":2}],{},[]])",
        R"({"m":{"a":1,"b":{"c":2}},"n":{"b":3},"l":[1,{"d":4}],"o":{}})",
        R"("a lone text")",
        "  42  ",
    };
    for (const std::string &text : texts) {
        SCOPED_TRACE(text);
        const auto outcome = pelko::json::parse(text);
        ASSERT_TRUE(outcome.value) << outcome.error.toStdString();
        const Json library = Json::parse(text);
        // The texts are compared as well as the values, because the library treats 1 and 1.0 as
        // equal and only the dump tells them apart.
        EXPECT_EQ(outcome.value->dump(), library.dump());
        EXPECT_EQ(*outcome.value, library);
    }
    for (const std::string bad : {R"({"a":1,})", "[1 2]", R"({"a" 1})", "", "{} x", "[\"\xff\"]"}) {
        SCOPED_TRACE(bad);
        std::string message;
        try {
            // If the library ever accepted one of these texts, this message would differ from the
            // parse error and the comparison below would fail.
            message = "parsed as " + Json::parse(bad).dump();
        } catch (const std::exception &e) {
            message = e.what();
        }
        const auto outcome = pelko::json::parse(bad);
        EXPECT_FALSE(outcome.value);
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(outcome.error, QString::fromStdString(message));
    }
}

std::string repeated(const std::string &part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

// A depth of 3 gives [[[]]], so the depth equals the number of opening brackets.
std::string nestedArrays(int depth) { return repeated("[", depth) + repeated("]", depth); }

// Every parse of outside text refuses what nests deeper than the bound, before
// anything recurses over it; brackets inside texts are no nesting.
TEST(Json, NestingDeeperThanTheBoundIsRefusedByEveryParse) {
    const int limit = pelko::json::maxNestingDepth;
    struct Case {
        const char *name;
        std::string text;
        bool ok;
    };
    // The mixed case opens two levels per repetition, so 10,000 of them nest 20,000 deep. In the
    // escaped quote case the text never closes before the 500 brackets, so they do not count. In
    // the last case the text ends after the escaped backslash, and the outer list plus the nested
    // ones make one level more than the bound.
    const Case cases[] = {
        {"arrays at the bound", nestedArrays(limit), true},
        {"arrays one level deeper", nestedArrays(limit + 1), false},
        {"objects one level deeper", repeated(R"({"a":)", limit + 1) + "1" + repeated("}", limit + 1), false},
        {"mixed, twenty thousand deep", repeated(R"({"a":[)", 10'000) + repeated("]}", 10'000), false},
        {"brackets inside a text", "[\"" + repeated("[{", 500) + "\"]", true},
        {"an escaped quote keeps the text open", "[\"\\\"" + repeated("[", 500) + "\"]", true},
        {"an escaped backslash closes it", "[\"\\\\\"," + nestedArrays(limit) + "]", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray text = QByteArray::fromStdString(c.text);
        const auto outcome = pelko::json::parse(text);
        EXPECT_EQ(outcome.value.has_value(), c.ok) << outcome.error.toStdString();
        if (!c.ok) {
            // The message spells out 128, so changing the bound means changing this text as well.
            EXPECT_EQ(outcome.error, u"nesting deeper than 128 levels"_s);
        }
        // This form has no error text and marks a refusal with a discarded value. It is tried with
        // both document types, since each must apply the bound.
        EXPECT_EQ(pelko::json::parseOrDiscarded(text).is_discarded(), !c.ok);
        EXPECT_EQ(pelko::json::parseOrDiscarded<nlohmann::json>(text).is_discarded(), !c.ok);
    }
}

TEST(Json, InvalidUtf8IsReplacedOnDump) {
    // The byte 0xFF can never occur in valid UTF-8, and the library's own dump throws on it by
    // default, so the wrapper has to ask for replacement.
    Json j = std::string("\xff");
    EXPECT_NO_THROW((void)pelko::json::dump(j));
}
