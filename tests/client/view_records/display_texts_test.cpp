/*
 * Checks the texts shown for traffic and connections, and the sizes used by the widget layout.
 * Each test feeds fixed inputs to the helpers and compares exact strings or numbers, with no state
 * shared between tests.
 */
#include "common/date_time_ext.h"
#include "models/common/display_texts.h"
#include "models/common/layout_constants.h"
#include "common/num_ext.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

TEST(DisplayTexts, AmountsAndSpeeds) {
    struct Row {
        double bytes;
        QString shown;
    };
    const double tb = std::pow(1024.0, 4);
    // Units step at 1024, so 1023 stays in bytes and 1536 / 1024 gives 1.5KB. TB is the largest
    // unit reached: 1024 TB keeps its number instead of moving up.
    const Row rows[] = {
        {0, u"0B"_s},        {1023, u"1023B"_s},     {1024, u"1KB"_s},         {1536, u"1.5KB"_s},
        {1048576, u"1MB"_s}, {1.5 * tb, u"1.5TB"_s}, {1024 * tb, u"1024TB"_s},
    };
    for (const Row &row : rows) EXPECT_EQ(TrafficShowExt::show(NumExt::traffic(row.bytes)), row.shown) << row.bytes;

    const Traffic t{qint64(2048), qint64(0)};
    EXPECT_EQ(TrafficExt::speedText(t), u"↑ 2KB/s   ↓ 0B/s"_s);
    // The speed is the sum of both directions, here an integer 3 and a fractional 1.5.
    EXPECT_EQ(TrafficExt::speed(Traffic{qint64(3), 1.5}), 4.5);
}

TEST(DisplayTexts, ConnectionLines) {
    struct Row {
        QString process;
        qint64 uid;
        QString progress;
    };
    // A uid of 0 drops the brackets, an empty process leaves only the bracketed uid, and spaces
    // around the name are trimmed.
    const Row progress[] = {
        {u""_s, 1000, u"(1000)"_s}, {u"app"_s, 0, u"app"_s}, {u"app"_s, 7, u"app(7)"_s}, {u" app "_s, 0, u"app"_s}};
    for (const Row &row : progress) {
        TrackerInfo info;
        info.metadata.process = row.process;
        info.metadata.uid = row.uid;
        EXPECT_EQ(TrackerInfoExt::progressText(info), row.progress);
    }

    struct DescRow {
        QString host, ip, desc;
    };
    // The slash appears only when both host and address are present.
    const DescRow descs[] = {
        {u""_s, u"10.0.0.1"_s, u"tcp://10.0.0.1:443"_s},
        {u"a.example"_s, u"10.0.0.1"_s, u"tcp://a.example/10.0.0.1:443"_s},
        {u"a.example"_s, u""_s, u"tcp://a.example:443"_s},
    };
    for (const DescRow &row : descs) {
        TrackerInfo info;
        info.metadata.network = u"tcp"_s;
        info.metadata.host = row.host;
        info.metadata.destinationIP = row.ip;
        info.metadata.destinationPort = u"443"_s;
        EXPECT_EQ(TrackerInfoExt::desc(info), row.desc);
    }
}

TEST(Layout, WidgetHeight) {
    EXPECT_EQ(Layout::getWidgetHeight(0, 1.0), 0);
    EXPECT_EQ(Layout::getWidgetHeight(-2, 1.0), 0);
    EXPECT_DOUBLE_EQ(Layout::getWidgetHeight(1, 1.0), NumExt::ap(80, 1.0));
    // Two rows are two heights plus the one gap between them: each row counts with its gap, then
    // the last gap is taken off.
    EXPECT_DOUBLE_EQ(Layout::getWidgetHeight(2, 1.2),
                     2 * (NumExt::ap(80, 1.2) + NumExt::mAp(14, 1.2)) - NumExt::mAp(14, 1.2));
    EXPECT_EQ(Layout::listHeaderPadding(1.0), QMarginsF(16, 24, 8, 8));
}
