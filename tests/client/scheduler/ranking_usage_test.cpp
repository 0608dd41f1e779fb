/*
 * Checks the order in which nodes are shown, the daily count of proxied bytes and the numbering of
 * traffic samples. The order is tested with a table of cases, each a list of nodes and the names
 * expected back. The tracker and the sample clock keep state between calls, so in their tests each
 * step builds on the ones before it.
 */
#include "manager/scheduler/node_ranking.h"
#include "manager/scheduler/proxy_usage.h"

#include <gtest/gtest.h>

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

struct Node {
    QString name;
    // Absent means untested. A value of -1 is a failed test and outranks even a good record.
    std::optional<qint64> delay;
    std::optional<NodeProbeRecord> record;
    bool avoided = false;
    std::optional<double> weight;
};

struct DisplayCase {
    const char *name;
    QList<Node> nodes;
    QString pinned;
    QStringList expected;
};

class DisplayTable : public ::testing::TestWithParam<DisplayCase> {};

// The ranking asks for each property by name, so the nodes are put in a hash first. Names must
// differ within a case, or the later node would replace the earlier one's values.
TEST_P(DisplayTable, ordersNodesForTheScreens) {
    const auto &c = GetParam();
    QHash<QString, Node> byName;
    for (const auto &n : c.nodes) byName.insert(n.name, n);
    const QList<Node> ranked = rankNodeListForDisplay<Node>(
        c.nodes, [](const Node &n) { return n.name; }, [&byName](const QString &n) { return byName.value(n).delay; },
        [&byName](const QString &n) { return byName.value(n).record; },
        [&byName](const QString &n) { return byName.value(n).avoided; },
        [&byName](const QString &n) { return byName.value(n).weight; }, c.pinned);
    QStringList names;
    for (const auto &n : ranked) names.append(n.name);
    EXPECT_EQ(names, c.expected);
}

NodeProbeRecord kGood(qint64 ms) { return NodeProbeRecord{true, ms, {}}; }
const NodeProbeRecord kBad{false, 5, {}};

// The tiers run from good record through tested, then untested or zero delay, then avoided, down
// to failed. Within a tier, good nodes go by recorded latency: 30 ms comes before 90 ms despite
// the weights 0.1 and 1.0. Among the untested, weight 0.9 comes before the two at 0.5, which keep
// their input order.
INSTANTIATE_TEST_SUITE_P(
    Display, DisplayTable,
    ::testing::Values(DisplayCase{"pinned_first_even_when_failing",
                                  {{u"a"_s, 10, {}, false, {}}, {u"p"_s, -1, kBad, false, {}}},
                                  u"p"_s,
                                  {u"p"_s, u"a"_s}},
                      DisplayCase{"tiers_in_order",
                                  {{u"bad"_s, 10, kBad, false, {}},
                                   {u"avoid"_s, 10, {}, true, {}},
                                   {u"untested"_s, {}, {}, false, {}},
                                   {u"zero"_s, 0, {}, false, {}},
                                   {u"tested"_s, 90, {}, false, {}},
                                   {u"good"_s, 500, kGood(40), false, {}}},
                                  QString(),
                                  {u"good"_s, u"tested"_s, u"untested"_s, u"zero"_s, u"avoid"_s, u"bad"_s}},
                      DisplayCase{
                          "failed_delay_beats_a_good_record_and_good_record_beats_avoidance",
                          {{u"failedDelay"_s, -1, kGood(10), false, {}}, {u"goodAvoided"_s, 50, kGood(20), true, {}}},
                          QString(),
                          {u"goodAvoided"_s, u"failedDelay"_s}},
                      DisplayCase{"good_nodes_by_recorded_latency_before_weight",
                                  {{u"heavy"_s, 10, kGood(90), false, 1.0}, {u"light"_s, 10, kGood(30), false, 0.1}},
                                  QString(),
                                  {u"light"_s, u"heavy"_s}},
                      DisplayCase{"weight_then_delay_then_input_order",
                                  {{u"x"_s, {}, {}, false, 0.5},
                                   {u"y"_s, {}, {}, false, 0.5},
                                   {u"w"_s, {}, {}, false, 0.9},
                                   {u"d"_s, 100, {}, false, {}},
                                   {u"e"_s, 50, {}, false, {}}},
                                  QString(),
                                  {u"e"_s, u"d"_s, u"w"_s, u"x"_s, u"y"_s}},
                      DisplayCase{"empty_pin_pins_nothing",
                                  {{u"a"_s, 10, {}, false, {}}, {QString(), {}, {}, false, {}}},
                                  QString(),
                                  {u"a"_s, QString()}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ProxyUsageTracker, turnsTotalsIntoIncrementsAcrossResetsAndDays) {
    ProxyUsageTracker t;
    // The first totals are just a baseline: what was counted before the tracker started belongs to
    // no day.
    EXPECT_EQ(t.accept(5000, 7000, u"d1"_s), std::make_pair(qint64(0), qint64(0)));
    EXPECT_EQ(t.bytesForDay(u"d1"_s), 0);
    EXPECT_EQ(t.accept(6000, 9000, u"d1"_s), std::make_pair(qint64(1000), qint64(2000)));
    // Both totals fell, from 6000 to 1000 and from 9000 to 500, so counting began again from zero
    // and the new totals are the increments. The day then holds 3000 + 1500 = 4500.
    EXPECT_EQ(t.accept(1000, 500, u"d1"_s), std::make_pair(qint64(1000), qint64(500)));  // engine restarted
    EXPECT_EQ(t.bytesForDay(u"d1"_s), 4500);
    // The increments, 1000 and 100, are still taken against the last totals but go to the new day.
    // The old day's count is dropped, so asking for it gives 0.
    EXPECT_EQ(t.accept(2000, 600, u"d2"_s), std::make_pair(qint64(1000), qint64(100)));
    EXPECT_EQ(t.bytesForDay(u"d2"_s), 1100);
    EXPECT_EQ(t.bytesForDay(u"d1"_s), 0);
}

TEST(ProxyUsageTracker, thresholdIsReachedAt16384Bytes) {
    ProxyUsageTracker t;
    t.accept(0, 0, u"d"_s);
    t.accept(0, 16383, u"d"_s);
    EXPECT_FALSE(t.reachedThreshold(u"d"_s));
    // Both directions count together: 16383 down plus 1 up is 16384, and the limit itself already
    // counts as reached.
    t.accept(1, 16383, u"d"_s);
    EXPECT_TRUE(t.reachedThreshold(u"d"_s));
    EXPECT_FALSE(t.reachedThreshold(u"other"_s));
}

// An id is the time in microseconds in base 36, a dash and a running number, also in base 36 and
// padded to four digits. The first sample has no window, as there is nothing before it to measure
// from.
TEST(TrafficSampleClock, numbersSamplesAndKeepsWindowsFrom5To300Seconds) {
    TrafficSampleClock clock;
    const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    const TrafficSampleMeta first = clock.next(t0);
    EXPECT_EQ(first.sampleId, QString::number(1'700'000'000'000'000LL, 36) + u"-0000"_s);
    EXPECT_EQ(first.windowMs, std::nullopt);
    struct Step {
        qint64 gapMs;
        std::optional<qint64> window;
    };
    QDateTime t = t0;
    // Both limits are included: 5000 and 300000 ms give a window, 4900 and 300001 do not. The gap
    // is taken from the sample just before, even if that one had no window, so the second step
    // gives 5000 and not 9900.
    for (const Step &s : {Step{4900, {}}, Step{5000, 5000}, Step{300000, 300000}, Step{300001, {}}}) {
        t = t.addMSecs(s.gapMs);
        EXPECT_EQ(clock.next(t).windowMs, s.window) << s.gapMs;
    }
    // Five samples have used the numbers 0 to 4 and the loop uses 5 to 34. The next is 35, written
    // "z", and the one after it carries over to "10".
    for (int i = 5; i < 35; ++i) clock.next(t);
    EXPECT_TRUE(clock.next(t).sampleId.endsWith(u"-000z"_s));
    EXPECT_TRUE(clock.next(t).sampleId.endsWith(u"-0010"_s));
}

TEST(TrafficSampleClock, counterGrowsPastFourDigits) {
    TrafficSampleClock clock;
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    // These 36^4 = 1,679,616 samples use up every four-digit number from "0000" to "zzzz". The
    // next id needs a fifth digit and must neither wrap round nor be cut. The time is 0, so the
    // part before the dash is "0".
    for (int i = 0; i < 36 * 36 * 36 * 36; ++i) clock.next(t);
    EXPECT_EQ(clock.next(t).sampleId, u"0-10000"_s);
}

}  // namespace
