/*
 * Runs the delay tests for batches and single nodes against a fake engine that answers from tables
 * and logs what it is asked. Each test fills the tables, hands the ports to `delayTest` or
 * `proxyDelayTest`, waits for the coroutine to end and then reads the logs: addresses asked,
 * delays recorded, requests in flight and raises of the sort counter. The ports point back into
 * the engine, so it has to outlive the run, and changes to its fields take effect at the next
 * call.
 */
#include "common/future_ext.h"
#include "views/shared/delay_test.h"

#include <QCoroTask>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Serves as both the default address and the user's setting unless a case changes it; the
// cross-check runs only while the two agree.
const QString kBuiltIn = u"http://builtin.test/generate_204"_s;
const QString kSecond = u"http://second.test/generate_204"_s;

Proxy node(const QString &name) { return Proxy{name, u"Shadowsocks"_s, std::nullopt}; }

// An engine whose answers are given per (address, node); every request takes
// a moment, so the number in flight is observable.
struct FakeEngine {
    QMap<QString, qint64> primary;  // node -> value against the test address (absent: no value)
    QMap<QString, qint64> second;   // node -> value against the second address
    QStringList throws;             // nodes whose request throws
    QList<Delay> recorded;
    QList<std::pair<QString, QString>> asked;  // (url, node)
    int inFlight = 0;
    int maxInFlight = 0;
    int sortBumps = 0;
    // Stays at -1 until the counter is first raised, so "never raised" differs from "raised before
    // anything was recorded".
    int recordsAtBump = -1;
    QList<Group> groups;
    QMap<QString, QString> selected;
    QString setting = kBuiltIn;

    DelayTestPorts ports() {
        DelayTestPorts p;
        p.groups = [this] { return groups; };
        p.selectedMap = [this] { return selected; };
        p.testUrlSetting = [this] { return setting; };
        p.probe = [this](QString url, QString name) -> QCoro::Task<Delay> {
            asked.append({url, name});
            // Raised before the wait, so the maximum includes this request.
            maxInFlight = std::max(maxInFlight, ++inFlight);
            // Suspends so that requests can overlap. Without a wait each probe would end before
            // the next began, and the maximum would stay at 1.
            co_await sleepFor(1ms);
            // Lowered before the throw below, so a failing request does not count as in flight for
            // good.
            --inFlight;
            if (throws.contains(name)) throw std::runtime_error("bad reply");
            // Addresses other than the second one, a group's own included, are answered from
            // `primary`.
            const auto &table = url == kSecond ? second : primary;
            Delay d{name, url, std::nullopt, u"core"_s, u"core_silent"_s};
            // A stored -1 is still an answer, that of a failed node. An absent node yields no
            // value and the reason `core_silent`; the two are treated differently when a batch
            // fails.
            if (table.contains(name)) d = Delay{name, url, table.value(name), std::nullopt, std::nullopt};
            co_return d;
        };
        p.record = [this](const Delay &d) { recorded.append(d); };
        p.addSortNum = [this] {
            ++sortBumps;
            recordsAtBump = int(recorded.size());
        };
        p.defaultTestUrl = kBuiltIn;
        p.crossCheckUrl = kSecond;
        return p;
    }
    QList<Delay> recordsOf(const QString &name) const {
        QList<Delay> out;
        for (const auto &d : recorded)
            if (d.name == name) out.append(d);
        return out;
    }
};

}  // namespace

TEST(DelayTest, SixAtOnceEachMarkedFirstSortCounterOnceAtTheEnd) {
    FakeEngine e;
    QList<Proxy> list;
    // Nine nodes exceed the limit of six, so the limit is reached and some have to wait.
    for (int i = 0; i < 9; ++i) {
        list.append(node(u"n%1"_s.arg(i)));
        e.primary.insert(u"n%1"_s.arg(i), 100 + i);
    }
    list.append(node(u"n3"_s));  // a repeat is tested once
    list.append(node(u"n0"_s));

    QCoro::waitFor(delayTest(e.ports(), list));

    EXPECT_EQ(e.asked.size(), 9);
    // Exact on purpose: a smaller number would mean slots left idle, a larger one a limit not
    // kept.
    EXPECT_EQ(e.maxInFlight, 6);
    for (int i = 0; i < 9; ++i) {
        const QList<Delay> rs = e.recordsOf(u"n%1"_s.arg(i));
        ASSERT_EQ(rs.size(), 2) << i;
        EXPECT_EQ(rs[0].value, 0);  // testing, before the request
        EXPECT_EQ(rs[1].value, 100 + i);
        EXPECT_EQ(rs[1].url, kBuiltIn);
    }
    EXPECT_EQ(e.sortBumps, 1);
    // The count noted at the raise equals the final one, so no delay was recorded after it.
    EXPECT_EQ(e.recordsAtBump, e.recorded.size());
}

TEST(DelayTest, GroupNamesResolveToTheirNodeUnderTheGroupsAddress) {
    FakeEngine e;
    Group inner;
    inner.name = u"Inner"_s;
    inner.type = GroupType::Selector;
    inner.all = {node(u"JP 1"_s), node(u"JP 2"_s)};
    inner.testUrl = u"http://inner.test/204"_s;
    e.groups = {inner};
    e.selected = {{u"Inner"_s, u"JP 2"_s}};
    e.primary = {{u"JP 2"_s, 80}};

    QCoro::waitFor(delayTest(e.ports(), {node(u"Inner"_s)}));
    ASSERT_EQ(e.asked.size(), 1);
    // The group stands for its selected node JP 2, and the request goes to the group's address,
    // not to the setting.
    EXPECT_EQ(e.asked[0], std::make_pair(u"http://inner.test/204"_s, u"JP 2"_s));
    EXPECT_EQ(e.recorded.last(), (Delay{u"JP 2"_s, u"http://inner.test/204"_s, 80, std::nullopt, std::nullopt}));

    // A name that resolves to nothing: nothing recorded, yet a batch still
    // raises the sort counter, and a single test does not.
    e = FakeEngine{};
    e.groups = {inner};
    e.selected = {{u"Inner"_s, u""_s}};
    QCoro::waitFor(delayTest(e.ports(), {}));
    EXPECT_EQ(e.sortBumps, 1);
    QCoro::waitFor(proxyDelayTest(e.ports(), node(u""_s)));
    EXPECT_EQ(e.sortBumps, 1);
    EXPECT_TRUE(e.recorded.isEmpty());
}

TEST(DelayTest, CrossCheckOfAWhollyFailedBatch) {
    struct Case {
        const char *what;
        int nodes;
        QMap<QString, qint64> primary;
        QMap<QString, qint64> second;
        QString setting;
        bool single;
        int crossChecks;  // requests against the second address
    };
    // All ten nodes answer -1, which counts as failed; the "all silent" case uses an empty table
    // instead and must not trigger the cross-check.
    QMap<QString, qint64> allFail;
    for (int i = 0; i < 10; ++i) allFail.insert(u"n%1"_s.arg(i), -1);
    QMap<QString, qint64> oneGood = allFail;
    oneGood[u"n4"_s] = 90;
    const QList<Case> cases{
        {"ten fail, only the second gets through: eight checked", 10, allFail, {{u"n1"_s, 150}}, kBuiltIn, false, 8},
        {"one passes: no cross-check", 10, oneGood, {{u"n1"_s, 150}}, kBuiltIn, false, 0},
        {"the user's own address: no cross-check", 10, allFail, {{u"n1"_s, 150}}, u"http://mine.test"_s, false, 0},
        {"all silent: nothing failed", 10, {}, {{u"n1"_s, 150}}, kBuiltIn, false, 0},
        {"one node failing: one cross-check", 1, allFail, {}, kBuiltIn, true, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FakeEngine e;
        e.primary = c.primary;
        e.second = c.second;
        e.setting = c.setting;
        QList<Proxy> list;
        for (int i = 0; i < c.nodes; ++i) list.append(node(u"n%1"_s.arg(i)));
        if (c.single) QCoro::waitFor(proxyDelayTest(e.ports(), list.first()));
        else QCoro::waitFor(delayTest(e.ports(), list));
        // Cross-checks are recognised by address alone, so the ordinary requests of the batch do
        // not count.
        const auto crossChecks =
            std::count_if(e.asked.cbegin(), e.asked.cend(), [](const auto &a) { return a.first == kSecond; });
        EXPECT_EQ(crossChecks, c.crossChecks);
    }

    // The first case in detail: the one that got through shows its delay
    // under the built-in address; the others, checked or not, go back to untested.
    FakeEngine e;
    e.primary = allFail;
    e.second = {{u"n1"_s, 150}};
    QList<Proxy> list;
    for (int i = 0; i < 10; ++i) list.append(node(u"n%1"_s.arg(i)));
    QCoro::waitFor(delayTest(e.ports(), list));
    // Measured against the second address but recorded under the built-in one, where the node's
    // delay is looked up.
    EXPECT_EQ(e.recordsOf(u"n1"_s).last(), (Delay{u"n1"_s, kBuiltIn, 150, std::nullopt, std::nullopt}));
    for (const QString &n : {u"n0"_s, u"n8"_s, u"n9"_s})
        EXPECT_EQ(e.recordsOf(n).last(), (Delay{n, kBuiltIn, std::nullopt, u"http"_s, u"shared_target_unavailable"_s}));
}

TEST(DelayTest, ThrowingProbeIsRecordedAndTheBatchGoesOn) {
    FakeEngine e;
    e.throws = {u"bad"_s};
    e.primary = {{u"good"_s, 42}};
    // The throwing node comes first, so an exception that escaped would keep the good one from
    // getting its result.
    QCoro::waitFor(delayTest(e.ports(), {node(u"bad"_s), node(u"good"_s)}));
    EXPECT_EQ(e.recordsOf(u"bad"_s).last(), (Delay{u"bad"_s, kBuiltIn, std::nullopt, u"core"_s, u"probe_exception"_s}));
    EXPECT_EQ(e.recordsOf(u"good"_s).last().value, 42);
    EXPECT_EQ(e.sortBumps, 1);
}
