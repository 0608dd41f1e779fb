/*
 * Holds the quick reader of engine lines to the general JSON parse. expectAgreement() is the core:
 * it passes one line through the general parse, the quick reader and readEngineLine(), and takes
 * the first as the reference. The table supplies written lines, each with a flag saying whether
 * the quick reader must take it. The second test spoils those lines at random and asks only for
 * agreement, since a spoilt line may rightly be declined or taken.
 */
#include "core/engine_reply.h"
#include "core/reply_line_reader.h"
#include "models/core/action.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// What the general parse makes of a line: the reply, or none.
std::optional<ActionResult> readFully(const std::string &line) {
    // Two failures end in the same empty result: text that is not JSON, and JSON that is not a
    // reply. expectAgreement() parses once more when it has to tell them apart.
    auto parsed = pelko::json::parse(line);
    if (!parsed.value) return std::nullopt;
    return pelko::json::decode<ActionResult>(*parsed.value).value;
}

// The quick reader either declines or reads what the general parse reads;
// the link's reading of the line is the general one's in every case, its
// message on failure included.
void expectAgreement(const std::string &line) {
    const auto full = readFully(line);
    const auto quick = readReplyLineQuickly(line);
    // A line the quick reader declines needs no check here, because declining is allowed. What it
    // must not do is read a line that the general parse refuses, or read it differently.
    if (quick) {
        ASSERT_TRUE(full.has_value()) << "read quickly, refused in full: " << line.substr(0, 200);
        EXPECT_EQ(*quick, *full) << line.substr(0, 200);
    }
    // The length is passed along because a line may hold a zero byte, as the one from withNul()
    // does.
    const auto linked = readEngineLine(QByteArrayView(line.data(), qsizetype(line.size())));
    // Fatal, so that linked.data is looked at only when both readings succeeded.
    ASSERT_EQ(linked.ok(), full.has_value()) << line.substr(0, 200) << " " << linked.message.toStdString();
    if (full) {
        // A proxies reply's data has gone into its record, read ahead.
        ActionResult expected = *full;
        if (linked.data->proxies) expected.data = Json::object();
        EXPECT_EQ(linked.data->result, expected) << line.substr(0, 200);
    } else {
        // The failure comes from the general parse alone.
        auto parsed = pelko::json::parse(line);
        // The start of the message shows which stage failed: the first text when the line was JSON
        // but no reply, the second, followed by the parser's own error, when it was not JSON. Only
        // the start is compared, so the reason after the first text is left open.
        const QString expected = parsed.value ? QStringLiteral("core socket line abandoned: ")
                                              : QStringLiteral("core socket 收到非 JSON, 已忽略: ") + parsed.error;
        EXPECT_TRUE(linked.message.startsWith(expected)) << linked.message.toStdString();
    }
}

// Wraps inner in objects and arrays by turns, with an object outermost. Three levels around 1 give
// {"k":[{"k":1}]}. The closing loop runs from the innermost level outwards so that each bracket
// meets its partner.
std::string nested(int levels, const std::string &inner) {
    std::string out;
    for (int i = 0; i < levels; ++i) out += i % 2 ? "[" : "{\"k\":";
    out += inner;
    for (int i = levels - 1; i >= 0; --i) out += i % 2 ? "]" : "}";
    return out;
}

// Builds a reply with 5000 connections, a size at which the quick reader must still take the line.
std::string hugeConnections() {
    std::string list;
    for (int i = 0; i < 5000; ++i) {
        if (i) list += ',';
        // The raw string stops right after the c, so the number completes the id: c0, c1 and so
        // on.
        list +=
            R"({"id":"c)" + std::to_string(i) + R"(","upload":1024,"metadata":{"host":"www.example.com","dst":"é中"}})";
    }
    return R"({"code":0,"data":{"connections":[)" + list + R"(]},"id":"getConnections#9","method":"getConnections"})";
}

std::string withNul() {
    static const char text[] = "{\"method\":\"getIsInit\",\"data\":\"a\0b\",\"id\":\"a\"}";
    // The length is given because a string built from the bare pointer would end at the zero byte
    // inside. The 1 taken off is the literal's own closing zero.
    return std::string(text, sizeof text - 1);
}

struct Line {
    std::string text;
    bool quick;  // the plain shape the engine writes: read without the general parse
};

// A false flag says only that the quick reader declines the line. Whether the line is a good reply
// is settled by expectAgreement(), so false rows include both lines that read in full and lines
// that nobody reads. In the nesting rows the line's own object counts as a level: 127 levels of
// data make 128 in all and are still read quickly, 128 make 129 and are declined. When the quick
// reader learns a new form, its rows here must change their flag.
std::vector<Line> table() {
    return {
        // What the engine writes: replies with their keys in the engine's
        // order and in the link's, events, errors.
        {R"({"code":0,"data":true,"id":"getIsInit#1","method":"getIsInit"})", true},
        {R"({"method":"getIsInit","data":false,"id":"getIsInit#1","code":0})", true},
        {R"({"method":"getTraffic","data":"{\"up\":12,\"down\":34}","id":"getTraffic#2"})", true},
        {R"({"method":"getTraffic","data":{"up":12,"down":3.5e3},"id":"getTraffic#2","code":null})", true},
        {R"({"method":"getConfig","data":"no such file","id":"getConfig#3","code":-1})", true},
        {R"({"method":"getProxies","data":{"proxies":{"A":{"type":"Selector","all":["B"],"now":"B"}},"all":["A"]},"id":"getProxies#4","code":0})",
         true},
        {R"({"code":0,"data":{"data":{"logLevel":"info","payload":"[TCP] 1.2.3.4 --> x:443 é"},"type":"log"},"id":"","method":"message"})",
         true},
        {R"({"method":"message","data":{"type":"delay","data":{"name":"A","url":"u","value":-1}},"id":"","code":0})",
         true},
        {R"({"method":"getMemory","data":123456,"id":"getMemory#5","code":0})", true},
        {R"({"method":"getCountryCode","data":null,"id":null})", true},
        {R"({"method":"getRunTime","data":[1,-2,3.25,"x",null,{}]})", true},
        {R"({"method":"getIsInit","id":"x"})", true},
        {R"({"method":"validateConfig","data":"","id":"v#1","code":0})", true},
        {hugeConnections(), true},
        // Escapes inside the data are the data's parse's.
        {R"({"method":"getIsInit","data":"a\"}b\\","id":"a"})", true},
        {R"({"method":"getIsInit","data":"tab\there \u00e9","id":"a"})", true},
        // Whitespace the grammar allows, anywhere it allows it.
        {" \t{ \"method\" :\t\"getIsInit\" ,\r\n\"data\" : true , \"id\" : \"a\" , \"code\" : -1 }\t ", true},
        {R"({"method":"getTraffic","data":{ "up" : [ 1 , 2 ] } ,"id":"a"})", true},
        // The nesting bound counts the line's own object.
        {R"({"method":"getIsInit","id":"a","data":)" + nested(127, "1") + "}", true},
        {R"({"method":"getIsInit","id":"a","data":)" + nested(128, "1") + "}", false},
        {R"({"method":"getIsInit","id":"a","data":)" + nested(100000, "1") + "}", false},
        // Left to the general parse: escapes, other keys, repeats.
        {R"({"\u006dethod":"getIsInit","data":true,"id":"a"})", false},
        {R"({"method":"get\u0049sInit","data":true,"id":"a"})", false},
        {R"({"method":"getIsInit","data":true,"id":"a\"b\\c"})", false},
        {R"({"method":"getIsInit","data":true,"id":"é"})", false},
        {R"({"method":"getIsInit","data":true,"id":"a","extra":{"x":[1]}})", false},
        {R"({"method":"getIsInit","data":true,"id":"a","method":"getTraffic"})", false},
        {R"({"method":"getIsInit","data":true,"data":false,"id":"a"})", false},
        {R"({"method":"getIsInit","data":true,"id":"a","id":"b"})", false},
        {R"({"method":"getIsInit","data":true,"id":"a","code":0,"code":-1})", false},
        {R"({"method":"getIsInit","data":true,"id":"a","code":-0})", false},
        {R"({"method":"getIsInit","data":1e400,"id":"a"})", false},
        // Refused by both.
        {R"({"method":"getIsInit","data":true,"id":"a","code":1})", false},
        {"{\"method\":\"getIsInit\",\"data\":\"tab\there\",\"id\":\"a\"}", false},
        {R"({"method":"getIsInit","data":true,"id":"a","code":0.0})", false},
        {R"({"method":"getIsInit","data":true,"id":"a","code":"0"})", false},
        {R"({"method":"getIsInit","data":true,"id":"a","code":18446744073709551615})", false},
        {R"({"method":"noSuchMethod","data":true,"id":"a"})", false},
        {R"({"method":null,"data":true,"id":"a"})", false},
        {R"({"data":true,"id":"a"})", false},
        {R"({"method":"getIsInit","data":true,"id":7})", false},
        {R"({"method":"getIsInit","data":true,"id":"a",})", false},
        {R"({"method":"getIsInit","data":true,"id":"a"}x)", false},
        {R"({"method":"getIsInit","data":true,"id":"a"}{})", false},
        {R"({"method":"getIsInit","data":true,"id":"a")", false},
        {R"({"method":"getIsInit","data":tru,"id":"a"})", false},
        {R"({"method":"getIsInit","data":1 2,"id":"a"})", false},
        {R"({"method":"getIsInit","data":{"a":1]},"id":"a"})", false},
        {R"({"method":"getIsInit","data":[1,],"id":"a"})", false},
        {R"({"method":"getIsInit","data":01,"id":"a"})", false},
        {R"({"method":"getIsInit","data":,"id":"a"})", false},
        {R"({"method" "getIsInit","data":true})", false},
        {"{\"method\":\"getIsInit\",\"data\":\"\xff\",\"id\":\"a\"}", false},
        {"{\"method\":\"getIsInit\",\"data\":\xEF\xBB\xBFtrue,\"id\":\"a\"}", false},
        {"\xEF\xBB\xBF{\"method\":\"getIsInit\",\"data\":true,\"id\":\"a\"}", false},
        {withNul(), false},
        {"{}", false},
        {"[]", false},
        {"null", false},
        {"", false},
        {"{\"method\":\"getIsInit\",\"data\":\"unterminated}", false},
    };
}

TEST(ReplyLineReader, AgreesWithTheGeneralParseOnEveryKindOfLine) {
    for (const Line &line : table()) {
        expectAgreement(line.text);
        // Agreement alone would let through a quick reader that declines everything, so the table
        // also demands that the plain lines are taken.
        EXPECT_EQ(readReplyLineQuickly(line.text).has_value(), line.quick) << line.text.substr(0, 200);
    }
}

// Lines the engine writes, cut, widened and spoilt at random: whatever the
// general parse makes of each, the link makes the same.
TEST(ReplyLineReader, AgreesOnSpoiltLines) {
    // The fixed seed gives the same sequence on every run, so a failing line comes back.
    std::mt19937 random(71);
    // The characters that shape JSON: brackets, quotes, separators, the backslash and blanks, then
    // parts of numbers and the letters of true, false and null. Edits with them often stay close
    // to valid text, where two readers are most likely to differ.
    const std::string alphabet = "{}[]\":,\\ \t-01e.aturlfns";
    std::vector<std::string> seeds;
    // The very long lines are left out, since tens of thousands of rounds over them would take too
    // long.
    for (const Line &line : table())
        if (line.text.size() < 4096) seeds.push_back(line.text);
    for (int i = 0; i < 30000; ++i) {
        std::string line = seeds[random() % seeds.size()];
        const int edits = 1 + int(random() % 3);
        // Between one and three edits. The loop also stops on an empty line, because a remainder
        // by a size of zero is undefined; the table's empty line goes through unedited for the
        // same reason.
        for (int e = 0; e < edits && !line.empty(); ++e) {
            // Places are counted in bytes, so an edit can cut through a character of several bytes
            // and leave bad UTF-8, which the readings must also agree on.
            const size_t at = random() % line.size();
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
            case 0:
                line.erase(at, 1);
                break;
            case 1:
                line.insert(at, 1, c);
                break;
            default:
                line[at] = c;
                break;
            }
        }
        expectAgreement(line);
        // A failed check inside expectAgreement() does not end this loop, so it ends here at the
        // first line that differs instead of flooding the output.
        if (HasFailure()) return;
    }
}

}  // namespace
