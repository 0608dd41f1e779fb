/*
 * Runs a table of header texts through applyUserInfoHeader, each against a fresh empty object, and
 * compares the outcome with the JSON written beside it.
 */
#include "common/panel/user_info_header.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(UserInfoHeader, PiecesOfNameAndWholeNumber) {
    struct Case {
        const char *name;
        QString header;
        const char *info;
    };
    // 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992, so the last
    // row also shows that the count stays an integer.
    const Case cases[] = {
        {"all four", u"upload=1; download=2; total=3; expire=4"_s,
         R"({"u":1,"d":2,"transfer_enable":3,"expired_at":4})"},
        {"blanks around, bad value, bare name", u"upload=5; download=x; total = 9 ;expire"_s,
         R"({"u":5,"transfer_enable":9})"},
        {"empty", QString(), "{}"},
        {"signs", u"upload=+7;download=-2"_s, R"({"u":7,"d":-2})"},
        {"fraction and two equals skipped", u"upload=1.5;download=2=3;total=="_s, "{}"},
        {"names are exact", u"Upload=1;TOTAL=2;expire =3"_s, R"({"expired_at":3})"},
        {"later wins", u"total=1;total=2"_s, R"({"transfer_enable":2})"},
        {"beyond 64 bits skipped", u"total=99999999999999999999;upload=9007199254740993"_s,
         R"({"u":9007199254740993})"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        Json info = Json::object();
        applyUserInfoHeader(info, k.header);
        // The expected text is parsed and dumped again, so its own spacing cannot decide the
        // comparison.
        EXPECT_EQ(info.dump(), Json::parse(k.info).dump());
    }
}

}  // namespace
