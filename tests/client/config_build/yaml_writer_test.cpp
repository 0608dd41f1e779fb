// The YAML text of engine configurations: the exact form for ordinary values,
// and for every other value a text that a YAML reader reads back as the same
// value.

#include "common/task/engine/encode_yaml_task.h"
#include "common/yaml/yaml.h"
#include "golden_files.h"

#include <QCoroTask>
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// Turns Json values into YAML text and checks it in two ways: against exact expected text, from a
// golden file and small tables, and by loading it with yaml-cpp and comparing the result with the
// input. encode() reports a failed write as a test failure and then returns an empty string.
// Generator builds random documents from pieces that touch the writer's special rules, and
// difference() walks such a document and the parsed node side by side. The last tests cover the
// worker task and the nesting limit; they skip encode(), since there a refusal can be the expected
// result.
std::string encode(const Json &v) {
    const auto text = Yaml::instance().encodeUtf8(v);
    EXPECT_TRUE(text.isSuccess()) << text.message.toStdString();
    return text.isSuccess() ? text->toStdString() : std::string();
}

TEST(YamlWriter, ExamplesMatchGoldenText) {
    const Json input = Json::parse(readGolden("writer_examples.json").toStdString());
    EXPECT_EQ(encode(input), readGolden("writer_examples.yaml").toStdString());
    // The bytes for the engine and the text appended to a string come from
    // two outputs of one writer: they must not drift apart, and appending
    // keeps what the string held.
    std::string appended = "# kept\n";
    ASSERT_TRUE(Yaml::instance().encodeTo(input, appended).isSuccess());
    EXPECT_EQ("# kept\n" + encode(input), appended);
}

struct FormCase {
    // Becomes part of the test name, so it must be unique in the table and made of letters and
    // digits.
    const char *name;
    Json value;
    // Compared as a C string, which works even for a value with a NUL inside because the writer
    // puts it out as the escape \0.
    const char *yaml;
};

class YamlForm : public ::testing::TestWithParam<FormCase> {};
TEST_P(YamlForm, Writes) { EXPECT_EQ(encode(GetParam().value), GetParam().yaml); }

// The block header tells how the text ends and where it starts. "a\n\n" needs |+, since a plain |
// would keep just one of the two line feeds. "  a\nb" gets |2-: the 2 states the indentation, so
// that the four blanks before a read as two of indentation and two of text, and the - says that no
// line feed follows b. The value with the NUL passes its length of 5, or the string would end
// before it.
const FormCase kForms[] = {
    {"TopLevelScalars", Json::array({nullptr, true, -3, 1.0}), "- null\n- true\n- -3\n- 1.0\n"},
    {"EmptyTopLevelMap", Json::object(), "{}\n"},
    // Blocks whose line feeds a clipped header would lose.
    {"TrailingLineFeedsKept", Json{{"k", "a\n\n"}}, "k: |+\n  a\n  \n"},
    {"OnlyLineFeed", Json{{"k", "\n"}}, "k: |+\n  \n"},
    // A first line that starts with blanks states the indentation.
    {"LeadingBlanksStateIndent", Json{{"k", "  a\nb"}}, "k: |2-\n    a\n  b\n"},
    {"LeadingBlanksAfterEmptyLine", Json{{"k", "\n  a\n"}}, "k: |2\n  \n    a\n"},
    {"BlockInList", Json{{"k", Json::array({"a\nb"})}}, "k:\n  - |-\n    a\n    b\n"},
    // Characters a literal block cannot carry send the text to quotes.
    {"CarriageReturn", Json{{"k", "a\r\nb"}}, "k: \"a\\r\\nb\"\n"},
    {"ControlsAndDel", Json{{"k", std::string("\x01\t\x7f\0z", 5)}}, "k: \"\\x01\t\\x7F\\0z\"\n"},
    {"UnicodeBreaksAndBom", Json{{"k", "\xc2\x85|\xe2\x80\xa8|\xe2\x80\xa9|\xef\xbb\xbf|\xc2\x9f"}},
     "k: \"\\x85|\\L|\\P|\\uFEFF|\\x9F\"\n"},
    {"NonFiniteNumbers",
     Json{{"a", std::numeric_limits<double>::quiet_NaN()},
          {"b", std::numeric_limits<double>::infinity()},
          {"c", -std::numeric_limits<double>::infinity()}},
     "a: .nan\nb: .inf\nc: -.inf\n"},
    {"BigUnsigned", Json{{"k", std::uint64_t(18446744073709551615ULL)}}, "k: 18446744073709551615\n"},
};
INSTANTIATE_TEST_SUITE_P(Table, YamlForm, ::testing::ValuesIn(kForms),
                         [](const auto &info) { return std::string(info.param.name); });

// What a YAML reader makes of a plain key when it resolves types: yaml-cpp
// keeps every scalar as text, so its own conversions stand in for a reader
// that applies a schema.
bool readerTypesPlain(const YAML::Node &key) {
    bool b = false;
    double d = 0;
    long long i = 0;
    // One successful conversion is enough; the decoded values themselves are not looked at.
    return key.IsNull() || YAML::convert<bool>::decode(key, b) || YAML::convert<double>::decode(key, d) ||
           YAML::convert<long long>::decode(key, i);
}

struct KeyCase {
    const char *key;
    // true demands a text that opens with a double quote, false demands the key unchanged, so
    // needless quoting fails as well.
    bool quoted;
};

// Quoted only where a reader would take the plain key for something else:
// a boolean, null, a number or date, an alias, tag or other indicator, or
// structure. Addresses, port ranges and names stay plain.
const KeyCase kKeys[] = {
    // words a schema resolves
    {"", true},
    {"true", true},
    {"False", true},
    {"NULL", true},
    {"~", true},
    {"yes", true},
    {"No", true},
    {"on", true},
    {"OFF", true},
    {"y", true},
    {"n", true},
    {"<<", true},
    {"=", true},
    {".inf", true},
    {"-.Inf", true},
    {".NaN", true},
    // numbers and dates, YAML 1.2 and 1.1 forms
    {"443", true},
    {"-1", true},
    {"+1", true},
    {"0123", true},
    {"1.5", true},
    {".5", true},
    {"1.", true},
    {"1e3", true},
    {"-2.5E-3", true},
    {"0x1F", true},
    {"0o17", true},
    {"0b101", true},
    {"1_000", true},
    {"12:30", true},
    {"1:20:30.5", true},
    {"2024-01-01", true},
    {"2024-1-1T10:00:00Z", true},
    // indicators and structure
    {"-", true},
    {"?", true},
    {":", true},
    {" a", true},
    {"a ", true},
    {"\tb", true},
    {"a\nb", true},
    {"a\rb", true},
    {"{a", true},
    {"}", true},
    {"[a", true},
    {"]", true},
    {">a", true},
    {",a", true},
    {"&a", true},
    {"*a", true},
    {"#a", true},
    {"|a", true},
    {"@a", true},
    {"%a", true},
    {"!a", true},
    {"'a", true},
    {"\"a", true},
    {"`a", true},
    {"- a", true},
    {"? a", true},
    {"a:", true},
    {"a: ", true},
    {"a: b", true},
    {"a:\tb", true},
    {"a #b", true},
    {"---", true},
    {"--- a", true},
    {"...", true},
    {"a\x7f", true},
    {"\xef\xbb\xbf"
     "a",
     true},
    // texts a reader keeps as they are
    {"mixed-port", false},
    {"1.2.3.4", false},
    {"1.1.1.1", false},
    {"8080-8880", false},
    {"2001:db8::1", false},
    {"::1", false},
    {"fe80::1%eth0", false},
    {"10.0.0.0/8", false},
    {"1.5e", false},
    {"0x", false},
    {"12:70", false},
    {"2024-001-01", false},
    {"a:b", false},
    {"a#b", false},
    {"+.google.com", false},
    {"geosite:cn", false},
    {".lan", false},
    {"DOMAIN-SUFFIX", false},
    {"\xe4\xb8\xad\xe6\x96\x87", false},
    {"-a", false},
    {"a-", false},
    {"truex", false},
    {"no-resolve", false},
    {"example.com", false},
    {"a'b", false},
    {"----", false},
    {"....", false},
};

TEST(YamlWriter, QuotesOnlyKeysAReaderWouldMisread) {
    for (const auto &c : kKeys) {
        const std::string key = c.key;
        const std::string text = encode(Json{{key, 1}});
        if (c.quoted) {
            // The first character is enough here, since the reading below shows whether the quoted
            // form still means the same key.
            EXPECT_EQ(text.front(), '"') << "key [" << key << "] -> " << text;
        } else {
            EXPECT_EQ(text, key + ": 1\n") << "key [" << key << "]";
        }
        YAML::Node doc;
        // yaml-cpp reports bad input by throwing; catching it here names the key at fault and lets
        // the remaining rows run.
        try {
            doc = YAML::Load(text);
        } catch (const YAML::Exception &e) {
            ADD_FAILURE() << "key [" << key << "] does not parse: " << e.what() << "\n" << text;
            continue;
        }
        // Must hold before begin() is used below. It also catches keys that change the structure:
        // a plain "a #b" would turn the rest of the line into a comment and leave the scalar a
        // instead of a map.
        ASSERT_TRUE(doc.IsMap() && doc.size() == 1) << "key [" << key << "] -> " << text;
        const YAML::Node read = doc.begin()->first;
        EXPECT_EQ(read.Scalar(), key) << text;
        EXPECT_EQ(doc.begin()->second.Scalar(), "1") << text;
        // yaml-cpp tags an untagged plain scalar "?" and a quoted one "!", so quoted keys pass by.
        // The check reaches no further than yaml-cpp's own conversions: 12:30 is no number to it,
        // and the quoted column of the table alone guards such forms.
        if (read.Tag() == "?") {
            EXPECT_FALSE(readerTypesPlain(read)) << "plain key [" << key << "] is misread";
        }
    }
}

// ---- round trip through a YAML reader --------------------------------------

// Pieces that every special rule of the writer reacts to.
const std::vector<std::string> kPieces = {"a",
                                          "Z",
                                          "9",
                                          "0",
                                          " ",
                                          "  ",
                                          "\t",
                                          "\n",
                                          "\n\n",
                                          "\r",
                                          ":",
                                          ": ",
                                          "#",
                                          " #",
                                          "-",
                                          "- ",
                                          "?",
                                          "? ",
                                          "{",
                                          "}",
                                          "[",
                                          "]",
                                          ",",
                                          "&",
                                          "*",
                                          "!",
                                          "|",
                                          ">",
                                          "'",
                                          "\"",
                                          "%",
                                          "@",
                                          "`",
                                          "\\",
                                          ".",
                                          "~",
                                          "+",
                                          "=",
                                          std::string("\0", 1),
                                          "\x01",
                                          "\x1f",
                                          "\x7f",
                                          "\xc2\x85",
                                          "\xc2\x80",
                                          "\xe2\x80\xa8",
                                          "\xe2\x80\xa9",
                                          "\xef\xbb\xbf",
                                          "\xef\xbf\xbe",
                                          "\xc3\xa9",
                                          "\xe4\xb8\xad",
                                          "\xf0\x9f\x98\x80",
                                          "\xc2\xa0",
                                          "yes",
                                          "No",
                                          "on",
                                          "OFF",
                                          "true",
                                          "True",
                                          "null",
                                          "NULL",
                                          "y",
                                          "n",
                                          ".inf",
                                          "-.inf",
                                          ".nan",
                                          "0x1F",
                                          "1e3",
                                          "443",
                                          "1.5",
                                          "<<",
                                          "---",
                                          "...",
                                          "%YAML",
                                          "0o7",
                                          "12:30"};

// Random documents from one seeded engine. Each draw moves that engine on, so adding or removing a
// pick() anywhere changes the values that come after it.
class Generator {
public:
    explicit Generator(unsigned seed) : _rng(seed) {}

    std::string text() {
        std::string out;
        const int n = pick(0, 5);
        // Joining pieces makes combinations the list does not hold: "a", ":" and "\t" give "a:\t".
        // With n at 0 the text is empty, which is a case of its own for keys and values.
        for (int i = 0; i < n; ++i) out += kPieces[size_t(pick(0, int(kPieces.size()) - 1))];
        return out;
    }

    Json scalar() {
        // Six of the ten numbers fall to default, so text, where the writer has the most rules, is
        // the usual result.
        switch (pick(0, 9)) {
        case 0:
            return nullptr;
        case 1:
            return pick(0, 1) == 1;
        case 2:
            // The factor 1000003 takes values up to about 1e11, past 32 bits; the cast comes first
            // so that the product is computed in 64.
            return std::int64_t(pick(-100000, 100000)) * (pick(0, 1) ? 1 : 1000003);
        case 3: {
            // 3.0 has to come back as a float rather than the integer 3, 1e20 and 1e-7 try very
            // large and small magnitudes, and the last three have no JSON form.
            const double specials[] = {0.5,
                                       -2.25,
                                       1e20,
                                       3.0,
                                       1e-7,
                                       std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity()};
            // The upper bound is the last index of specials and must follow its length.
            return specials[pick(0, 7)];
        }
        default:
            return text();
        }
    }

    Json value(int depth) {
        // Depth 4 and below gives scalars, which ends the recursion: from map(0), containers can
        // sit at depths 0 to 3. Above that, half of the draws are scalars, one in six a list and
        // two in six a map.
        const int kind = depth >= 4 ? 0 : pick(0, 5);
        if (kind <= 2) return scalar();
        if (kind == 3) {
            Json list = Json::array();
            for (int i = pick(0, 4); i > 0; --i) list.push_back(value(depth + 1));
            return list;
        }
        return map(depth);
    }

    Json map(int depth) {
        Json m = Json::object();
        // A key that text() gives twice overwrites its earlier value, so the map can end up
        // smaller than the count drawn, but its keys stay unique.
        for (int i = pick(0, 6); i > 0; --i) m[text()] = value(depth + 1);
        return m;
    }

    // About one document in ten may be a bare scalar or a list at the top. Starting at depth 2
    // leaves those at most two container levels.
    Json document() { return pick(0, 9) == 0 ? value(2) : map(0); }

private:
    // Both bounds are included, hence the -1 where text() picks an index.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(_rng); }
    std::mt19937 _rng;
};

// Compares what a YAML reader made of the text with the value written.
// Returns an empty text when they agree, else where they differ.
std::string difference(const Json &in, const YAML::Node &n, const std::string &path) {
    // Quoted and block text carries the tag "!", so this tells a value written as text from one
    // left for the reader to type.
    const bool plain = n.IsScalar() && n.Tag() == "?";
    switch (in.type()) {
    case Json::value_t::null:
        return n.IsNull() ? "" : path + ": expected null";
    case Json::value_t::boolean: {
        bool b = false;
        if (!plain || !YAML::convert<bool>::decode(n, b) || b != in.get<bool>()) return path + ": expected bool";
        return "";
    }
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        // Compares digits instead of decoding, so that large values need no conversion and 3
        // written as 3.0 fails.
        if (!plain || n.Scalar() != in.dump()) return path + ": expected integer " + in.dump();
        return "";
    case Json::value_t::number_float: {
        double d = 0;
        if (!plain || !YAML::convert<double>::decode(n, d)) return path + ": expected float";
        const double want = in.get<double>();
        // NaN is unequal even to itself and needs its own test. Other floats must match exactly:
        // the digits written have to restore the same double.
        if (std::isnan(want) ? !std::isnan(d) : d != want) return path + ": float differs";
        return "";
    }
    case Json::value_t::string:
        // Unlike keys, text values may not be plain, even harmless ones; otherwise the string
        // "443" could come back as a number.
        if (!n.IsScalar() || plain) return path + ": expected quoted or block text";
        if (n.Scalar() != in.get_ref<const std::string &>()) return path + ": text differs";
        return "";
    case Json::value_t::array:
        if (in.empty()) return n.IsSequence() && n.size() == 0 ? "" : path + ": expected []";
        if (!n.IsSequence() || n.size() != in.size()) return path + ": list differs";
        for (size_t i = 0; i < in.size(); ++i) {
            // The path grows on the way down, so a mismatch reads like "/k[1]: text differs".
            auto d = difference(in[i], n[i], path + "[" + std::to_string(i) + "]");
            if (!d.empty()) return d;
        }
        return "";
    case Json::value_t::object: {
        if (!n.IsMap() || n.size() != in.size()) return path + ": map differs";
        // Both iterators advance together, so the order of the entries is checked along with their
        // content. The equal sizes checked above keep it from running past its end.
        auto it = n.begin();
        for (auto jt = in.begin(); jt != in.end(); ++jt, ++it) {
            const YAML::Node key = it->first;
            if (!key.IsScalar() || key.Scalar() != jt.key()) return path + ": key differs";
            // yaml-cpp keeps every scalar as text; a plain key must not be one
            // that a schema-aware reader would turn into something else.
            if (key.Tag() == "?") {
                bool b = false;
                double d = 0;
                if (YAML::convert<bool>::decode(key, b) || YAML::convert<double>::decode(key, d) || key.IsNull())
                    return path + ": plain key misread";
            }
            auto diff = difference(jt.value(), it->second, path + "/" + jt.key());
            if (!diff.empty()) return diff;
        }
        return "";
    }
    // Binary and discarded values would land here; Generator makes neither.
    default:
        return path + ": unexpected kind";
    }
}

TEST(YamlWriter, GeneratedDocumentsReadBackUnchanged) {
    // The fixed seed gives the same documents on each run, so a reported document number can be
    // reproduced. Another standard library may draw different ones, since the distribution's
    // algorithm is not standardized.
    Generator gen(20261214);
    for (int i = 0; i < 400; ++i) {
        const Json doc = gen.document();
        const std::string text = encode(doc);
        ASSERT_EQ(text.back(), '\n');
        // One line feed ends the document, not two. A block whose text ends in empty lines still
        // passes, because those lines carry their indentation, as in the |+ forms above.
        ASSERT_NE(text.substr(text.size() - 2), "\n\n") << text;
        YAML::Node node;
        try {
            node = YAML::Load(text);
        } catch (const YAML::Exception &e) {
            FAIL() << "document " << i << " does not parse: " << e.what() << "\n" << text;
        }
        const std::string diff = difference(doc, node, "");
        ASSERT_TRUE(diff.empty()) << "document " << i << ": " << diff << "\n" << text;
    }
}

TEST(EncodeYamlTask, EncodesInAWorker) {
    auto task = encodeYamlTask(Json{{"rules", Json::array({"MATCH,DIRECT"})}});
    const auto result = QCoro::waitFor(task);
    ASSERT_TRUE(result.isSuccess()) << result.message.toStdString();
    EXPECT_EQ(*result, QStringLiteral("rules:\n  - \"MATCH,DIRECT\"\n"));
}

// Lists and maps inside each other, `depth` levels in all, one text at the bottom.
Json nested(int depth) {
    Json v = "leaf";
    for (int level = 0; level < depth; ++level)
        v = level % 2 == 0 ? Json::array({std::move(v)}) : Json{{"k", std::move(v)}};
    return v;
}

// The writer descends once per level: a value nested deeper than the JSON
// readers accept is refused, not followed until the stack runs out.
TEST(YamlWriter, NestingIsBoundedLikeTheReaders) {
    // The messages below spell out 128, so a change of this constant has to be carried over to
    // them.
    const int limit = pelko::json::maxNestingDepth;
    const auto atLimit = Yaml::instance().encodeUtf8(nested(limit));
    ASSERT_TRUE(atLimit.isSuccess()) << atLimit.message.toStdString();
    // The text at the bottom shows that the writer went down the full limit instead of cutting the
    // value short.
    EXPECT_TRUE(atLimit->contains("leaf"));
    EXPECT_EQ(Yaml::instance().encodeUtf8(nested(limit + 1)).message,
              QStringLiteral("cannot write YAML: nesting deeper than 128 levels"));

    // One level too many tests the exact boundary; 50,000 tests that refusal comes early enough
    // however deep the value goes.
    for (const int depth : {limit + 1, 50'000}) {
        SCOPED_TRACE(depth);
        // Starts with content so that the check after the refusal can tell whether any partial
        // output was left behind.
        std::string out = "kept: true\n";
        const Json value = nested(depth);
        const auto refused = Yaml::instance().encodeTo(value, out);
        ASSERT_TRUE(refused.isError());
        EXPECT_EQ(refused.message, QStringLiteral("cannot write YAML: nesting deeper than 128 levels"));
        EXPECT_EQ(out, "kept: true\n");
        auto task = encodeYamlTask(nested(depth));
        const auto fromWorker = QCoro::waitFor(task);
        // The worker has to hand on the writer's own message through its Result rather than
        // replace it or throw.
        EXPECT_EQ(fromWorker.message, refused.message);
    }
}

}  // namespace
