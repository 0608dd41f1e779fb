/*
 * Checks the decoding of a start request's body into a path and an argument. Accepted bodies are
 * compared with the decoded value, refused ones with a part of the error text. Both tables go
 * through decodeStartParams, whose result holds either a value or an error, so each loop asserts
 * which one it is before reading it.
 */
#include <gtest/gtest.h>

#include "service/hub/start_params.h"

namespace pelko::helper {
namespace {

// The expected value lists the path first and the argument second, the same order as in the array
// form of the body.
struct Accepted {
    const char *name;
    std::string body;
    StartParams expected;
};

TEST(StartParams, AcceptedForms) {
    // The raw strings hold JSON escapes, so the doubled backslashes in the array case decode to
    // single ones. Members with other names are skipped whatever their value, nested objects
    // included.
    const Accepted cases[] = {
        {"object", R"({"path":"/opt/engine","arg":"7890"})", {"/opt/engine", "7890"}},
        {"members in any order", R"({"arg":"1","path":"p"})", {"p", "1"}},
        {"unknown members ignored", R"({"path":"p","x":[1,{"y":2}],"arg":"65535"})", {"p", "65535"}},
        {"array of two texts", R"(["C:\\Pelko\\engine.exe","443"])", {"C:\\Pelko\\engine.exe", "443"}},
        {"blanks around", " \n{\"path\":\"p\",\"arg\":\"80\"}\n ", {"p", "80"}},
        {"nested keys may repeat", R"({"path":"p","arg":"80","o":{"a":1},"q":{"a":2}})", {"p", "80"}},
    };
    for (const auto &c : cases) {
        const auto r = decodeStartParams(c.body);
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
        EXPECT_EQ(r.value(), c.expected) << c.name;
    }
}

struct Refused {
    const char *name;
    // A std::string, not a C string, so the body carries its own length into the decoder.
    std::string body;
    std::string errorPart;  // the description must say what is wrong
};

TEST(StartParams, RefusedWithTheFaultDescribed) {
    // Repeated names at the top level are refused even for members that would otherwise be
    // ignored, while the accepted table lets separate nested objects use the same key. The
    // argument must be a JSON text holding a port from 1 to 65535 in its one plain spelling:
    // "07890" fails although 7890 is in range, and so do a sign, a blank or an option such as
    // "--config=/etc/x".
    const Refused cases[] = {
        {"empty body", "", "unexpected end of input"},
        {"blank body", "  \n", "unexpected end of input"},
        {"bad JSON", R"({"path":)", "parse error"},
        {"not JSON", "path=/x&arg=1", "parse error"},
        {"trailing text", R"({"path":"p","arg":"1"} x)", "expected end of input"},
        {"second value", R"({"path":"p","arg":"1"}{})", "expected end of input"},
        {"missing arg", R"({"path":"p"})", "missing field \"arg\" in struct StartParams"},
        {"missing path", R"({"arg":"1"})", "missing field \"path\" in struct StartParams"},
        {"duplicate path", R"({"path":"a","path":"b","arg":"1"})", "duplicate field \"path\""},
        {"duplicate unknown", R"({"x":1,"x":2,"path":"a","arg":"1"})", "duplicate field \"x\""},
        {"path not a text", R"({"path":1,"arg":"1"})", "invalid type: integer, expected a string for field \"path\""},
        {"arg not a text", R"({"path":"p","arg":80})", "invalid type: integer, expected a string for field \"arg\""},
        {"arg null", R"({"path":"p","arg":null})", "invalid type: null"},
        {"array too short", R"(["p"])", "invalid length 1, expected struct StartParams with 2 elements"},
        {"array too long", R"(["p","1","x"])", "invalid length 3, expected struct StartParams with 2 elements"},
        {"array of numbers", R"([1,2])", "invalid type: integer, expected a string for element 0"},
        {"a text", R"("p")", "invalid type: string, expected struct StartParams"},
        {"a number", "42", "invalid type: integer, expected struct StartParams"},
        {"null", "null", "invalid type: null, expected struct StartParams"},
        {"invalid UTF-8", "{\"path\":\"\xff\",\"arg\":\"1\"}", "parse error"},
        {"arg not a number", R"({"path":"p","arg":"--config=/etc/x"})", "decimal port number from 1 to 65535"},
        {"arg zero", R"({"path":"p","arg":"0"})", "decimal port number"},
        {"arg too large", R"({"path":"p","arg":"65536"})", "decimal port number"},
        {"arg empty", R"({"path":"p","arg":""})", "decimal port number"},
        {"arg signed", R"({"path":"p","arg":"+80"})", "decimal port number"},
        {"arg with blank", R"({"path":"p","arg":"80 "})", "decimal port number"},
        {"arg with a leading zero", R"({"path":"p","arg":"0080"})", "decimal port number"},
        {"arg of zeros", R"({"path":"p","arg":"00"})", "decimal port number"},
        {"arg zero-padded to five", R"({"path":"p","arg":"07890"})", "decimal port number"},
    };
    for (const auto &c : cases) {
        const auto r = decodeStartParams(c.body);
        ASSERT_FALSE(r.ok()) << c.name;
        // A search for a part, not a comparison of the whole, so the message may say more, for
        // instance where parsing stopped.
        EXPECT_NE(r.error().find(c.errorPart), std::string::npos) << c.name << ": " << r.error();
    }
}

}  // namespace
}  // namespace pelko::helper
