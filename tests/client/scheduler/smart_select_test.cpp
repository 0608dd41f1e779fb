/*
 * Drives the engine that probes nodes, remembers verdicts and picks one, with scripted network
 * answers on a fake clock. FakeNet hands the engine its callbacks, each probe or delay answers
 * after 10 ms of fake time, and the fixture's run steps the clock until a task is ready. Tests
 * then compare the result with the engine's records, the telemetry events and FakeNet's call logs.
 * Record lifetimes are tested by feeding samples straight into the engine, and the
 * failure-combining and ranking functions are tested by tables without an engine.
 */
#include "common/future_ext.h"
#include "manager/scheduler/scheduler_selection.h"
#include "manager/scheduler/smart_select.h"

#include "support/fake_clock.h"
#include "support/task_await.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QList>

#include <cmath>
#include <deque>
#include <limits>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using pelko::testing::FakeClock;

namespace {

DataProbeResult pass(qint64 bytes = 20000, qint64 ms = 120) { return {true, bytes, ms, GwLayer::none, QString()}; }
// The duration is fixed at 300 ms, which is where the 300 in the expected combined failures comes
// from.
DataProbeResult fail(qint64 bytes, GwLayer layer = GwLayer::none, const QString &code = {}) {
    return {false, bytes, 300, layer, code};
}
// A byte count of -1 means none was obtained, unlike 0, which is a measured result. The tests
// below rely on this difference: silence is inconclusive, zero bytes is a failure.
DataProbeResult silent() { return {false, -1, -1, GwLayer::tcp, u"timeout"_s}; }

// Scripted probes and delays that answer after a short wait on the fake clock,
// counting what ran and how much ran at once.
struct FakeNet {
    QHash<QString, std::deque<DataProbeResult>> probes;  // node -> answers in order; empty: a pass
    // A value of -1 reports the node as down, which differs from the exception raised for an
    // absent node.
    QHash<QString, std::optional<qint64>> delays;        // node -> delay, absent: throws
    QHash<QString, qint64> reach;                        // node -> delay on the 204 target
    // Gets one entry for each target tried, so a node that fails all three targets appears three
    // times.
    QStringList probed;
    QStringList delayCalls;
    int inFlight = 0;
    int maxInFlight = 0;

    // Member coroutines, not capturing coroutine lambdas: a probe's frame must
    // not refer to a closure that goes with the engine's ports.
    QCoro::Task<DataProbeResult> probeAnswer(QString node) {
        probed.append(node);
        // Counted before the first suspension, so probes started in the same turn are seen as
        // overlapping.
        maxInFlight = std::max(maxInFlight, ++inFlight);
        co_await sleepFor(10ms);
        --inFlight;
        // Taken after the wait on purpose: while this coroutine is suspended another probe may
        // insert into the hash and invalidate a reference. No suspension follows before the last
        // use.
        auto &queue = probes[node];
        if (queue.empty()) co_return pass();
        // Copied before pop_front, which destroys the element.
        const DataProbeResult r = queue.front();
        queue.pop_front();
        co_return r;
    }
    QCoro::Task<std::optional<qint64>> delayAnswer(QString url, QString node) {
        delayCalls.append(node);
        co_await sleepFor(10ms);
        if (url == u"http://reach/204"_s) {
            if (reach.contains(node)) co_return reach.value(node);
            // A node missing from `reach` answers -1 here, while one missing from `delays` throws
            // below. The two targets are scripted apart, so a node can fail the first and still
            // pass the fallback.
            co_return std::optional<qint64>(-1);
        }
        // Thrown after the wait inside a coroutine, so the error reaches whoever awaits the task
        // and not the caller that started it.
        if (!delays.contains(node)) throw std::runtime_error("no delay");
        co_return delays.value(node);
    }

    SmartSelectPorts ports() {
        SmartSelectPorts p;
        // Three targets mean that a failing node needs three scripted answers per probe; once the
        // queue is empty, further targets pass.
        p.downloadTargets = {u"https://a/1mb"_s, u"http://b/10mb"_s, u"https://c/32k"_s};
        p.reachTarget = u"http://reach/204"_s;
        // The closure holds no more than `this`. It may go with the engine while a started probe
        // still runs on its own copy of the node name, but the FakeNet object must outlive both.
        p.dataProbe = [this](QString, QString node) { return probeAnswer(std::move(node)); };
        p.delay = [this](QString url, QString node) { return delayAnswer(std::move(url), std::move(node)); };
        p.beginObservation = [] { return std::optional<Json>(Json{{"token", "t"}}); };
        // This fixed object turns up in events, nested under network_observation for a node probe
        // and merged into the top level for network_reach.
        p.finishObservation = [](const Json &) { return std::optional<Json>(Json{{"obs", 1}}); };
        return p;
    }
};

class SmartSelectTest : public ::testing::Test {
protected:
    FakeClock clock;
    SchedulerHint hint;
    bool v2 = false;
    QSet<QString> excluded;
    // Reads `v2` and `excluded` at the time of each question, so a test can change them after the
    // engine is built.
    SchedulerSelection selection{hint, [this] { return v2; },
                                 [this](const QString &n) {
                                     if (!excluded.contains(n)) return std::optional<SchedulerNodeRule>();
                                     SchedulerNodeRule r;
                                     r.hardExclude = true;
                                     r.hardReasons = {u"blocked"_s};
                                     return std::optional<SchedulerNodeRule>(r);
                                 }};
    // Declared before the engine and so destroyed after it, because the engine's ports point back
    // here. The same holds for `events`, which the telemetry sink appends to.
    FakeNet net;
    QList<Json> events;
    std::unique_ptr<SmartSelectEngine> engine;

    void SetUp() override {
        engine = std::make_unique<SmartSelectEngine>(net.ports(), selection);
        engine->setTelemetrySink([this](Json e) { events.append(std::move(e)); });
    }

    template <class T>
    T run(QCoro::Task<T> &task) {
        // Steps of 1 ms let the chained 10 ms waits fall due one after another. The bound equals
        // 100 s of fake time, so a task that never finishes ends the loop instead of hanging the
        // test.
        for (int i = 0; i < 100000 && !task.isReady(); ++i) clock.advance(1ms);
        return takeFinished(task);
    }
    void run(QCoro::Task<> &task) {
        for (int i = 0; i < 100000 && !task.isReady(); ++i) clock.advance(1ms);
        // A failed ASSERT returns from this helper alone; the calling test goes on.
        ASSERT_TRUE(task.isReady());
    }
    std::optional<bool> probe(const QString &node) {
        auto task = engine->probeNode(node);
        return run(task);
    }
    // A sample as a finished probe records it.
    void sample(const QString &node, bool ok) {
        // A failed sample carries 0 bytes and not -1, since record ignores a sample without a byte
        // count.
        engine->record(node, ok ? 20000 : 0, 100, std::nullopt, ok, 1, u"pick"_s, 1, 3, NodeTransport::unknown, {});
    }
    QString state(const QString &node) const {
        const auto r = engine->freshRecord(node);
        // An expired record and one that never existed both read as unknown.
        return !r ? u"unknown"_s : (r->success ? u"good"_s : u"bad"_s);
    }
};

struct StreakCase {
    const char *name;
    // Samples at these seconds from the start (ok or failed), then a look at `at`.
    std::vector<std::pair<int, bool>> samples;
    int at;
    const char *expected;
};

class StreakTable : public SmartSelectTest, public ::testing::WithParamInterface<StreakCase> {};

TEST_P(StreakTable, recordsFollowSuccessesFailuresAndLifetimes) {
    const StreakCase &c = GetParam();
    int now = 0;
    for (const auto &[at, ok] : c.samples) {
        // Sample times count from the start, so the clock moves by the difference and rows must
        // list them in ascending order. Failures at 0, 1 and 600 with a look at 1300 advance it by
        // 0, 1, 599 and 700 s.
        clock.advance(std::chrono::seconds(at - now));
        now = at;
        sample(u"n"_s, ok);
    }
    clock.advance(std::chrono::seconds(c.at - now));
    EXPECT_EQ(state(u"n"_s), QString::fromLatin1(c.expected));
}

// Two failures up to 120 s apart mark a node bad for 720 s, and a success is fresh for less than
// 1800 s. In the row that looks at 1300 s, the mark set at 1 s would have lapsed at 721 s, so the
// failure at 600 s must have renewed it. In the last row, the failures at 0 and 2 s would mark the
// node bad if the success between them had not ended the streak.
INSTANTIATE_TEST_SUITE_P(
    Records, StreakTable,
    ::testing::Values(
        StreakCase{"first_failure_leaves_unknown", {{0, false}}, 0, "unknown"},
        StreakCase{"second_failure_at_120s_marks_bad", {{0, false}, {120, false}}, 120, "bad"},
        StreakCase{"second_failure_at_121s_starts_new_streak", {{0, false}, {121, false}}, 121, "unknown"},
        StreakCase{"bad_lives_719s", {{0, false}, {10, false}}, 10 + 719, "bad"},
        StreakCase{"bad_expires_at_720s", {{0, false}, {10, false}}, 10 + 720, "unknown"},
        StreakCase{"good_aged_1799s_is_fresh", {{0, true}}, 1799, "good"},
        StreakCase{"good_aged_1800s_is_expired", {{0, true}}, 1800, "unknown"},
        StreakCase{"failure_of_good_node_makes_it_unknown", {{0, true}, {5, false}}, 5, "unknown"},
        StreakCase{"any_failure_of_bad_node_keeps_it_bad", {{0, false}, {1, false}, {600, false}}, 600 + 700, "bad"},
        StreakCase{"success_removes_the_streak", {{0, false}, {1, true}, {2, false}}, 2, "unknown"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SmartSelectTest, recordDatedInTheFutureStaysFresh) {
    sample(u"n"_s, true);
    clock.stepWall(-24h);  // the user set the clock back a day
    // An hour is twice the 1800 s lifetime, yet the wall clock still stands 23 hours before the
    // record's date. Its age is negative and must not be taken for expiry.
    clock.advance(1h);
    EXPECT_EQ(state(u"n"_s), u"good"_s);
}

TEST_F(SmartSelectTest, oneExpiryTimerBumpsTheCounterWhenARecordLapses) {
    sample(u"a"_s, true);
    sample(u"b"_s, false);
    sample(u"b"_s, false);  // known bad: expires after 720 s
    // The samples above have already moved the counter, so the checks below compare against this
    // value.
    const qint64 before = engine->changeCounter();
    // Two records with different expiry times share one timer, which is set for the earlier of
    // them.
    EXPECT_EQ(clock.activeTimers(), 1);
    clock.advance(720s);
    EXPECT_EQ(engine->changeCounter(), before);  // due 1 ms after the moment
    clock.advance(1ms);
    EXPECT_EQ(engine->changeCounter(), before + 1);
    EXPECT_EQ(state(u"b"_s), u"unknown"_s);
    EXPECT_EQ(clock.activeTimers(), 1);  // re-armed for the success record
    // 720 s and 1 ms have passed since the success was recorded. Another 1080 s makes 1800 s and 1
    // ms, exactly when the timer for it is due.
    clock.advance(1080s);
    EXPECT_EQ(engine->changeCounter(), before + 2);
    EXPECT_EQ(clock.activeTimers(), 0);
}

TEST_F(SmartSelectTest, recordIgnoresEmptyNameAndMissingByteCount) {
    // Marked as a success with a valid byte count, so the empty name is the one reason for
    // ignoring it. The next call has a name but no byte count.
    engine->record(QString(), 100, 1, std::nullopt, true, 1, u"pick"_s, 1, 3, NodeTransport::unknown, {});
    engine->record(u"n"_s, -1, 1, std::nullopt, true, 1, u"pick"_s, 1, 3, NodeTransport::unknown, {});
    EXPECT_EQ(engine->changeCounter(), 0);
    EXPECT_TRUE(events.isEmpty());
}

struct ConclusiveCase {
    const char *name;
    QList<DataProbeResult> results;
    // The number of targets, given apart from the results so that a row can have fewer results
    // than targets.
    int n;
    std::optional<DataProbeResult> expected;
};

class ConclusiveTable : public ::testing::TestWithParam<ConclusiveCase> {};

TEST_P(ConclusiveTable, combinesThreeFailures) {
    const auto &c = GetParam();
    EXPECT_EQ(conclusiveNodeProbeFailure(c.results, c.n), c.expected);
}

// Bytes, code and layer of the outcome can come from different results. In the first row 1024
// bytes wins and brings its code `short`, but that result names no layer, so tcp comes from the
// other two. In the tie row all byte counts are 0, so the first result gives code x, while dns is
// preferred to tls as the earlier layer. With no layer named, the proxy is charged if bytes
// arrived and no layer if none did.
INSTANTIATE_TEST_SUITE_P(
    Probe, ConclusiveTable,
    ::testing::Values(ConclusiveCase{"largest_bytes_and_its_code",
                                     {fail(0, GwLayer::tcp, u"reset"_s), fail(1024, GwLayer::none, u"short"_s),
                                      fail(0, GwLayer::tcp, u"reset"_s)},
                                     3,
                                     DataProbeResult{false, 1024, 300, GwLayer::tcp, u"short"_s}},
                      ConclusiveCase{"nothing_placed_gives_probe_failed",
                                     {fail(0), fail(0), fail(0)},
                                     3,
                                     DataProbeResult{false, 0, 300, GwLayer::none, u"probe_failed"_s}},
                      ConclusiveCase{"bytes_without_layer_charge_the_proxy",
                                     {fail(0), fail(500), fail(0)},
                                     3,
                                     DataProbeResult{false, 500, 300, GwLayer::proxy, u"probe_failed"_s}},
                      ConclusiveCase{"tie_goes_to_the_earlier_layer",
                                     {fail(0, GwLayer::tls, u"x"_s), fail(0, GwLayer::dns, u"y"_s), fail(0)},
                                     3,
                                     DataProbeResult{false, 0, 300, GwLayer::dns, u"x"_s}},
                      ConclusiveCase{
                          "a_target_without_byte_count_is_inconclusive", {fail(0), silent(), fail(0)}, 3, std::nullopt},
                      ConclusiveCase{"fewer_results_than_targets", {fail(0), fail(0)}, 3, std::nullopt},
                      ConclusiveCase{"a_pass_is_no_failure", {fail(0), pass(), fail(0)}, 3, std::nullopt},
                      ConclusiveCase{"no_targets", {}, 0, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SmartSelectTest, firstPassingTargetEndsTheProbe) {
    net.probes[u"n"_s] = {pass(30000, 80)};
    EXPECT_EQ(probe(u"n"_s), true);
    // The first pass settles the probe, so the other two targets are not started; the event
    // reports this as 1 of 3.
    EXPECT_EQ(net.probed.size(), 1);
    ASSERT_EQ(events.size(), 1);
    const Json &e = events.first();
    EXPECT_EQ(e["e"], "node_probe");
    EXPECT_EQ(e["network_observation"], Json({{"obs", 1}}));
    EXPECT_EQ(e["dl16k"], true);
    EXPECT_EQ(e["dlms"], 80);
    EXPECT_EQ(e["started"], 1);
    EXPECT_EQ(e["settled"], 1);
    EXPECT_EQ(e["targets"], 3);
    // The transport field is left out because probeNode was given no transport.
    EXPECT_FALSE(e.contains("tp"));
    EXPECT_EQ(engine->freshRecord(u"n"_s)->latency, 80);
}

TEST_F(SmartSelectTest, silenceNeverMarksANodeBad) {
    // Six answers serve two probes of three targets each, with a silent target in the middle of
    // both.
    net.probes[u"n"_s] = {fail(0, GwLayer::tcp, u"reset"_s), silent(), fail(0), fail(0), silent(), fail(0)};
    EXPECT_EQ(probe(u"n"_s), std::nullopt);
    // A second conclusive failure at this point would mark the node bad, so repeating the probe
    // shows that inconclusive ones do not add to the streak.
    EXPECT_EQ(probe(u"n"_s), std::nullopt);
    EXPECT_EQ(state(u"n"_s), u"unknown"_s);
    ASSERT_EQ(events.size(), 2);
    const Json &e = events.first();
    EXPECT_EQ(e["verdict"], "inconclusive");
    EXPECT_EQ(e["dlb"], -1);
    EXPECT_EQ(e["err_code"], "reset");
    // Counts the codes of the failed targets. The third failure has no code and does not appear.
    EXPECT_EQ(e["why"], Json({{"reset", 1}, {"timeout", 1}}));
    EXPECT_FALSE(e.contains("dl16k"));
    EXPECT_FALSE(e.contains("network_observation"));
}

TEST_F(SmartSelectTest, twoConclusiveFailuresMarkBadWithTheirEvent) {
    // The first three answers belong to the first probe and the last three to the second.
    net.probes[u"n"_s] = {fail(0), fail(1024, GwLayer::none, u"short"_s), fail(0), fail(0), fail(0), fail(0)};
    auto task = engine->probeNodeDetailed(u"n"_s, {}, u"flow"_s, NodeTransport::tcp);
    // Combined as in the table above: 1024 bytes arrived and no result names a layer, so the proxy
    // is charged with the code `short`. One such failure still leaves the node unknown.
    EXPECT_EQ(run(task), (NodeProbeVerdict{false, u"short"_s, GwLayer::proxy, true}));
    EXPECT_EQ(state(u"n"_s), u"unknown"_s);
    EXPECT_EQ(probe(u"n"_s), false);
    EXPECT_EQ(state(u"n"_s), u"bad"_s);
    // The event of the first probe, the one with source flow and transport tcp; the second came
    // from probeNode.
    const Json &e = events.first();
    EXPECT_EQ(e["tp"], "tcp");
    EXPECT_EQ(e["layer"], "proxy");
    EXPECT_EQ(e["src"], "flow");
    EXPECT_EQ(e["started"], 3);
}

TEST_F(SmartSelectTest, probeOfAStaleCallerChangesNothing) {
    auto task = engine->probeNodeDetailed(
        u"n"_s, [] { return std::optional<bool>(false); }, u"flow"_s, NodeTransport::unknown);
    // The caller was stale before the probe began, so the last field is false. In the tests where
    // a probe loses its standing while running, it is true.
    EXPECT_EQ(run(task), (NodeProbeVerdict{std::nullopt, u"stale"_s, GwLayer::none, false}));
    EXPECT_TRUE(net.probed.isEmpty());
    // The attempt counter did not move: a probe now is not "superseded".
    EXPECT_EQ(probe(u"n"_s), true);
}

TEST_F(SmartSelectTest, newerProbeSupersedesARunningOne) {
    auto first = engine->probeNodeDetailed(u"n"_s, {}, u"pick"_s, NodeTransport::unknown);
    auto second = engine->probeNodeDetailed(u"n"_s, {}, u"pick"_s, NodeTransport::unknown);
    // Both tasks share the clock, so stepping it for the first also moves the second along. The
    // overtaken probe still runs to its end but gives no verdict and sends no event.
    EXPECT_EQ(run(first), (NodeProbeVerdict{std::nullopt, u"superseded"_s, GwLayer::none, true}));
    EXPECT_EQ(run(second).ok, true);
    EXPECT_EQ(events.size(), 1);
}

// The engine's link can outlive the selection engine and end its calls as it
// goes (the program's teardown): work in flight then ends without touching it.
TEST_F(SmartSelectTest, workInFlightWhenTheEngineGoesEndsWithoutResults) {
    sample(u"blocked"_s, false);
    // Gives recheckBlocked a bad node to probe; a node that is not known bad would be left out.
    sample(u"blocked"_s, false);  // a second failure marks it bad
    net.delays = {{u"a"_s, 40}};
    auto probing = engine->probeNodeDetailed(u"n"_s, {}, u"pick"_s, NodeTransport::unknown);
    auto picking = engine->pickBest({u"a"_s}, {}, {}, u"http://t/204"_s);
    auto exploring = engine->exploreOne({u"x"_s}, {});
    auto rechecking = engine->recheckBlocked({u"blocked"_s});
    // Less than the 10 ms that an answer takes, so all four tasks are suspended inside a port call
    // when the engine goes.
    clock.advance(1ms);
    ASSERT_FALSE(probing.isReady() || picking.isReady() || exploring.isReady() || rechecking.isReady());
    // Destroys the engine while the four coroutine frames live on in the local tasks. FakeNet
    // stays, so their answers still arrive and each frame resumes without its engine.
    engine.reset();
    // Drops the events sent so far, so that anything found at the end was sent after the engine
    // had gone.
    events.clear();

    EXPECT_EQ(run(probing), (NodeProbeVerdict{std::nullopt, u"stale"_s, GwLayer::none, true}));
    EXPECT_EQ(run(picking).picked, std::nullopt);
    run(exploring);
    run(rechecking);
    EXPECT_TRUE(events.isEmpty()) << "no event from an engine that has gone";
}

struct RankCase {
    const char *name;
    // Delays measured for the current pick, in contrast to the latency stored in `records` by an
    // earlier probe.
    QHash<QString, qint64> latencies;
    QHash<QString, NodeProbeRecord> records;
    QSet<QString> avoided;
    QHash<QString, double> weights;
    QStringList expected;
};

class RankTable : public ::testing::TestWithParam<RankCase> {};

TEST_P(RankTable, ranksByTierAvoidanceLatencyAndWeight) {
    const auto &c = GetParam();
    const auto records = [&c](const QString &n) {
        return c.records.contains(n) ? std::optional<NodeProbeRecord>(c.records.value(n)) : std::nullopt;
    };
    const auto avoided = [&c](const QString &n) { return c.avoided.contains(n); };
    const auto weights = [&c](const QString &n) {
        return c.weights.contains(n) ? std::optional<double>(c.weights.value(n)) : std::nullopt;
    };
    EXPECT_EQ(rankCandidates(c.latencies, records, avoided, weights), c.expected);
}

const NodeProbeRecord kGood30{true, 30, {}};
const NodeProbeRecord kGood90{true, 90, {}};
// Given the lowest latency of the three records, so a bad node would come first if its tier did
// not hold it back.
const NodeProbeRecord kBad{false, 10, {}};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Weights reorder untested nodes among the places the weighted ones already hold. By latency the
// order is A, B, C, D; B (0.2) and D (0.9) hold places two and four and swap, giving A, D, C, B.
// In the second row A alone has a valid weight, so nothing moves. In the row of good nodes, g1
// stays last with weight 1.0 because its recorded 90 ms is compared first, and the weight decides
// just between g2 and g3 at 30 ms.
INSTANTIATE_TEST_SUITE_P(
    Rank, RankTable,
    ::testing::Values(RankCase{"weights_permute_untested_nodes",
                               {{u"A"_s, 50}, {u"B"_s, 60}, {u"C"_s, 70}, {u"D"_s, 80}},
                               {},
                               {},
                               {{u"B"_s, 0.2}, {u"D"_s, 0.9}},
                               {u"A"_s, u"D"_s, u"C"_s, u"B"_s}},
                      RankCase{"out_of_range_and_nan_weights_count_as_none",
                               {{u"A"_s, 50}, {u"B"_s, 60}, {u"C"_s, 70}, {u"D"_s, 80}},
                               {},
                               {},
                               {{u"B"_s, 1.5}, {u"C"_s, -0.1}, {u"D"_s, kNaN}, {u"A"_s, 0.1}},
                               {u"A"_s, u"B"_s, u"C"_s, u"D"_s}},
                      RankCase{"tiers_good_then_untested_then_bad_and_avoided_last_in_tier",
                               {{u"bad"_s, 1}, {u"new"_s, 5}, {u"avoid"_s, 2}, {u"good"_s, 900}},
                               {{u"bad"_s, kBad}, {u"good"_s, kGood90}},
                               {u"avoid"_s},
                               {},
                               {u"good"_s, u"new"_s, u"avoid"_s, u"bad"_s}},
                      RankCase{"good_nodes_use_recorded_latency_and_weights_only_break_equal_latency",
                               {{u"g1"_s, 1}, {u"g2"_s, 1}, {u"g3"_s, 1}},
                               {{u"g1"_s, kGood90}, {u"g2"_s, kGood30}, {u"g3"_s, kGood30}},
                               {},
                               {{u"g1"_s, 1.0}, {u"g3"_s, 0.5}, {u"g2"_s, 0.1}},
                               {u"g3"_s, u"g2"_s, u"g1"_s}},
                      RankCase{"name_breaks_ties", {{u"b"_s, 5}, {u"a"_s, 5}}, {}, {}, {}, {u"a"_s, u"b"_s}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SmartSelectTest, pickWithEveryCandidateTriedDoesNothing) {
    auto task = engine->pickBest({u"a"_s, u"b"_s}, {u"a"_s, u"b"_s}, {}, u"http://t"_s);
    // A default result has neither a picked node nor a fastest one.
    EXPECT_EQ(run(task), SmartPickResult{});
    EXPECT_TRUE(net.delayCalls.isEmpty());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(SmartSelectTest, pickTakesAKnownGoodNodeWithoutProbing) {
    net.delays = {{u"slow"_s, 40}, {u"fast"_s, 10}, {u"down"_s, -1}};
    sample(u"slow"_s, true);
    // Removes the event sent for the sample, so that the count below covers the pick alone.
    events.clear();
    auto task = engine->pickBest({u"fast"_s, u"slow"_s, u"down"_s, u"broken"_s}, {}, {}, u"http://t"_s);
    // The first field is the node picked and the second the one with the lowest delay. slow wins
    // at 40 ms against 10 ms because it has a good record and fast is untested.
    EXPECT_EQ(run(task), (SmartPickResult{u"slow"_s, u"fast"_s}));
    EXPECT_TRUE(net.probed.isEmpty());
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first()["e"], "network_reach");
    EXPECT_EQ(events.first()["up"], Json({{"fast", 10}, {"slow", 40}}));
    // The delay call for `broken` threw, so the node is reported neither as up nor as down.
    EXPECT_EQ(events.first()["down"], Json({"down"}));
    EXPECT_EQ(events.first()["obs"], 1);
}

TEST_F(SmartSelectTest, pickProbesAtMostFourUnknownNodes) {
    for (const char *n : {"a", "b", "c", "d", "e"}) {
        // Adding the character code makes the delays rise from 107 for a to 111 for e, so e is
        // ranked last and is the one left out.
        net.delays[QString::fromLatin1(n)] = 10 + n[0];
        net.probes[QString::fromLatin1(n)] = {fail(0), fail(0), fail(0)};
    }
    auto task = engine->pickBest({u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}, {}, {}, u"http://t"_s);
    // With all probed nodes failing nothing is picked, but the fastest node is still reported.
    EXPECT_EQ(run(task), (SmartPickResult{std::nullopt, u"a"_s}));
    EXPECT_EQ(net.probed.size(), 12);  // four nodes, three targets each
    EXPECT_FALSE(net.probed.contains(u"e"_s));
}

TEST_F(SmartSelectTest, pickFallsBackToTheReachTargetForTheFirstFour) {
    // e would be fastest at 5 ms, but it is the fifth candidate and the fallback asks the first
    // four. Among those, c at 20 ms beats b at 30 ms.
    net.reach = {{u"b"_s, 30}, {u"c"_s, 20}, {u"e"_s, 5}};
    net.delays = {{u"a"_s, -1}, {u"b"_s, -1}, {u"c"_s, -1}, {u"d"_s, -1}, {u"e"_s, -1}};
    auto task = engine->pickBest({u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}, {}, {}, u"http://t"_s);
    EXPECT_EQ(run(task), (SmartPickResult{u"c"_s, u"c"_s}));
    const Json &e = events.first();
    EXPECT_EQ(e["up"], Json({{"b", 30}, {"c", 20}}));
    // a and d failed both targets; e is listed for its failure on the first target.
    EXPECT_EQ(e["down"], Json({"a", "d", "e"}));
}

TEST_F(SmartSelectTest, pickNeverReturnsAHardExcludedNode) {
    v2 = true;
    excluded = {u"best"_s};
    net.delays = {{u"best"_s, 1}, {u"other"_s, 50}};
    sample(u"best"_s, true);
    auto task = engine->pickBest({u"best"_s, u"other"_s}, {}, {}, u"http://t"_s);
    // The excluded node has the lower delay and a good record, yet it may appear neither as the
    // pick nor as the fastest node.
    EXPECT_EQ(run(task), (SmartPickResult{u"other"_s, u"other"_s}));
}

TEST_F(SmartSelectTest, exploreProbesTheOldestStaleCandidateOnce) {
    sample(u"fresh"_s, true);
    // x and y both lack a record, so the earlier in the list is taken; fresh needs no probe. The
    // map gives x a proxy type, which is where the udp in the event comes from.
    auto first = engine->exploreOne({u"fresh"_s, u"x"_s, u"y"_s}, {{u"x"_s, u"Hysteria2"_s}});
    EXPECT_TRUE(engine->isExploring());
    auto second = engine->exploreOne({u"y"_s}, {});  // ignored while the first runs
    run(second);
    run(first);
    EXPECT_FALSE(engine->isExploring());
    // A single entry shows both that the second call added no probe and that y was left for
    // another time.
    EXPECT_EQ(net.probed, QStringList{u"x"_s});
    EXPECT_EQ(events.last()["src"], "explore");
    EXPECT_EQ(events.last()["tp"], "udp");
}

TEST_F(SmartSelectTest, recheckRunsBlockedNodesInBatchesOfFour) {
    QStringList names;
    for (int i = 0; i < 9; ++i) {
        const QString n = u"n"_s + QString::number(i);
        sample(n, false);
        // The second failure marks the node bad, which makes it due for a recheck.
        sample(n, false);
        names << n << n;  // repeated names are probed once
    }
    // Has no record and so is not blocked; it must not add a tenth probe.
    names << u"unknown"_s;
    auto task = engine->recheckBlocked(names);
    run(task);
    // Nine nodes run as batches of 4, 4 and 1, so no more than four probes overlap.
    EXPECT_EQ(net.maxInFlight, 4);
    // Nothing is scripted for these nodes, so each passes on its first target and nine probes are
    // enough.
    EXPECT_EQ(net.probed.size(), 9);  // each passes its first target
    for (int i = 0; i < 9; ++i) EXPECT_EQ(state(u"n"_s + QString::number(i)), u"good"_s);
}

TEST(NodeTransport, followsTheProxyTypeInAnyCase) {
    EXPECT_EQ(transportOfProxyType(u"TUIC"_s), NodeTransport::udp);
    EXPECT_EQ(transportOfProxyType(u"anytls"_s), NodeTransport::tcp);
    // A type that maps to neither udp nor tcp gives unknown, the same answer as for a missing
    // type.
    EXPECT_EQ(transportOfProxyType(u"direct"_s), NodeTransport::unknown);
    EXPECT_EQ(transportOfProxyType(std::nullopt), NodeTransport::unknown);
}

}  // namespace
