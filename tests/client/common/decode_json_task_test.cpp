/*
 * Waits for JSON decoding tasks to end and checks that bad text, as well as valid JSON of the
 * wrong shape, comes back as an error result.
 */
#include "common/task/decode_json_task.h"
#include "models/group.h"

#include <gtest/gtest.h>

#include <QCoroTask>

using namespace Qt::StringLiterals;

TEST(DecodeJsonTask, DecodesInAWorkerAndReportsTheDecodersError) {
    auto ok = decodeJSONTask(uR"({"a": [1, 2.5, "x"], "id": 9007199254740993})"_s);
    const auto value = QCoro::waitFor(ok);
    ASSERT_TRUE(value.isSuccess()) << value.message.toStdString();
    // The id is 2^53 + 1, which a double cannot hold, so an exact match shows it was read as an
    // integer.
    EXPECT_EQ(value->at("id").get<qint64>(), 9'007'199'254'740'993LL);

    auto bad = decodeJSONTask(u"{not json"_s);
    const auto failed = QCoro::waitFor(bad);
    EXPECT_TRUE(failed.isError());
    EXPECT_FALSE(failed.message.isEmpty());
}

TEST(DecodeJsonTask, DecodesStraightIntoARecord) {
    auto task = decodeJSONTaskAs<QList<Group>>(uR"([{"type": "Selector", "name": "G"}])"_s);
    const auto groups = QCoro::waitFor(task);
    ASSERT_TRUE(groups.isSuccess());
    EXPECT_EQ(groups->first().name, u"G"_s);

    auto wrong = decodeJSONTaskAs<QList<Group>>(uR"([{"type": "Direct", "name": "G"}])"_s);
    EXPECT_TRUE(QCoro::waitFor(wrong).isError());
}
