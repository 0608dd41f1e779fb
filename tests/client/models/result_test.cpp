/*
 * Checks that a result carries either data or an error message, and that its printed form names
 * the payload type and shows missing data as null.
 */
#include "models/group.h"
#include "common/result.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Result, SuccessAndErrorCarryDataOrMessage) {
    const auto ok = Result<QString>::success(u"x"_s);
    EXPECT_TRUE(ok.isSuccess());
    EXPECT_EQ(*ok, u"x"_s);
    EXPECT_EQ(ok.toString(), u"Result<String>(data: x, type: ResultType.success, message: )"_s);

    const auto err = Result<Proxy>::error(u"boom"_s);
    EXPECT_FALSE(err);
    EXPECT_FALSE(err.data.has_value());
    EXPECT_EQ(err.toString(), u"Result<Proxy>(data: null, type: ResultType.error, message: boom)"_s);
    // A void result prints the same data field, as null.
    EXPECT_EQ(Result<void>::error(u"e"_s).toString(),
              u"Result<void>(data: null, type: ResultType.error, message: e)"_s);
}
