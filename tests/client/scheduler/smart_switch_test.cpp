/*
 * Runs SmartSwitch and NodeRecheckBudget on a fake clock, with every port they call answered in
 * memory. The fixture fills two port sets: one lets SmartSelectEngine probe nodes and measure
 * delays from maps, the other lets SmartSwitch read the fixture's fields and record what it asks
 * for. A test edits the fields, calls trySwitch, which steps the clock until the coroutine ends,
 * and then checks the recorded changes, notices, events and log lines. The ports read the fields
 * when they are called, so an edit after SetUp counts from the next attempt on. The log list is
 * static and shared by the tests, so SetUp has to clear it first.
 */
#include "common/common_print.h"
#include "common/future_ext.h"
#include "manager/scheduler/scheduler_selection.h"
#include "manager/scheduler/smart_switch.h"

#include "support/fake_clock.h"
#include "support/task_await.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using pelko::testing::FakeClock;

namespace {

// Static rather than a fixture member: the log sinks hang on the CommonPrint singleton and can
// still be called once a fixture is gone.
QStringList &logLines() {
    static QStringList lines;
    return lines;
}

// A member called "Auto" is given the type URLTest and every other name Vless, so a selector can
// list a nested group. An empty `now` leaves the group's own `now` as constructed.
Group group(const QString &name, GroupType type, const QStringList &members, const QString &now = {}) {
    Group g;
    g.name = name;
    g.type = type;
    for (const QString &m : members) g.all.append(Proxy{m, m == u"Auto"_s ? u"URLTest"_s : u"Vless"_s, std::nullopt});
    if (!now.isEmpty()) g.now = now;
    return g;
}

class SmartSwitchTest : public ::testing::Test {
protected:
    FakeClock clock;
    SchedulerHint hint;
    SchedulerSelection selection{hint, [] { return false; }, {}};
    // A node missing here answers 100; an entry holding nullopt makes the delay port return no
    // result.
    QHash<QString, std::optional<qint64>> delays;
    QHash<QString, bool> probePasses;  // absent: passes
    int delayCalls = 0;
    std::unique_ptr<SmartSelectEngine> smart;

    QList<Group> groups{
        group(u"Proxy"_s, GroupType::Selector, {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s}, u"A"_s)};
    QMap<QString, QString> selected;
    QString locked;
    bool enabled = true;
    // Result of both change ports. They append to `changes` before returning it, so refused
    // attempts can be counted too.
    bool changesSucceed = true;
    qint64 token = 1;
    QStringList changes;  // "unified group proxy" / "core group proxy"
    // A nullopt entry is a request to take the notice down, which is how undo ends.
    QList<std::optional<ConnectSwitchInfo>> notices;
    QList<Json> events;
    int rounds = 0;
    int switchedBack = 0;
    // Declared last and therefore destroyed first, while the engine and the fields its ports read
    // through `this` still exist.
    std::unique_ptr<SmartSwitch> smartSwitch;

    void SetUp() override {
        logLines().clear();
        CommonPrint::instance().attach(LogListTarget{[](const Log &l) { logLines().append(l.payload); },
                                                     [](const Log &l) { logLines().append(l.payload); }});
        SmartSelectPorts ports;
        ports.downloadTargets = {u"t1"_s, u"t2"_s, u"t3"_s};
        ports.reachTarget = u"t204"_s;
        // The node name is taken by value because the body goes on after a suspension: a reference
        // could dangle by then, while a by-value parameter lives in the coroutine frame.
        ports.dataProbe = [this](QString, QString node) -> QCoro::Task<DataProbeResult> {
            co_await sleepFor(1ms);
            if (probePasses.value(node, true)) co_return DataProbeResult{true, 20000, 40, GwLayer::none, QString()};
            co_return DataProbeResult{false, 0, 40, GwLayer::tcp, u"reset"_s};
        };
        ports.delay = [this](QString, QString node) -> QCoro::Task<std::optional<qint64>> {
            // Counted before the wait, so zero proves that no delay test was even started.
            ++delayCalls;
            co_await sleepFor(1ms);
            co_return delays.value(node, std::optional<qint64>(100));
        };
        smart = std::make_unique<SmartSelectEngine>(ports, selection);

        SmartSwitch::Ports p;
        p.smartSwitchEnabled = [this] { return enabled; };
        p.lockedNode = [this] { return locked; };
        p.groups = [this] { return groups; };
        p.selectedMap = [this] { return selected; };
        p.testUrl = [] { return u"http://t"_s; };
        p.flowToken = [this] { return token; };
        p.viewPresent = [] { return true; };
        p.changeProxyUnified = [this](QString g, QString n, SmartSwitch::IsCurrent) -> QCoro::Task<bool> {
            changes.append(u"unified "_s + g + u' ' + n);
            co_return changesSucceed;
        };
        p.changeProxyCoreOnly = [this](QString g, QString n, SmartSwitch::IsCurrent) -> QCoro::Task<bool> {
            changes.append(u"core "_s + g + u' ' + n);
            co_return changesSucceed;
        };
        p.updateGroupsDebounce = [] {};
        p.setNotifier = [this](std::optional<ConnectSwitchInfo> i) { notices.append(i); };
        p.queueTelemetry = [this](Json e) { events.append(std::move(e)); };
        p.recordNodeSwitch = [](bool, QString, int, bool, QString, bool) {};
        p.beginRound = [this](const ConnectSwitchInfo &) { ++rounds; };
        p.scheduleChecks = [] {};
        p.showSwitchedBack = [this] { ++switchedBack; };
        smartSwitch = std::make_unique<SmartSwitch>(p, *smart);
    }
    bool trySwitch(bool frozen = true) {
        // The ports sleep 1 ms at a time, so 1 ms steps wake them one after another. The bound of
        // 10000 steps is 10 s of fake time and keeps a task that never finishes from looping
        // forever.
        auto task = smartSwitch->maybeSwitch(frozen);
        for (int i = 0; i < 10000 && !task.isReady(); ++i) clock.advance(1ms);
        return takeFinished(task);
    }
    bool logged(const QString &text) const {
        // Searches everything logged since SetUp, so in a test with several attempts a line from
        // an earlier one matches as well.
        return std::any_of(logLines().cbegin(), logLines().cend(),
                           [&text](const QString &l) { return l.contains(text); });
    }
};

TEST_F(SmartSwitchTest, switchesTheMainGroupAndReportsIt) {
    // D, E and F fall back to 100, which leaves C at 20 as the fastest. Its probe passes by
    // default, hence verified=true below.
    delays = {{u"B"_s, 50}, {u"C"_s, 20}};
    EXPECT_TRUE(trySwitch(true));
    // Comparing the whole list also shows that exactly one change was asked for.
    EXPECT_EQ(changes, QStringList{u"unified Proxy C"_s});
    EXPECT_EQ(smartSwitch->pendingTarget(), u"C"_s);
    EXPECT_TRUE(logged(u"[smart-switch] auto-switching to \"C\" (verified=true, auto=false), 1/4"_s));
    ASSERT_EQ(events.size(), 1);  // the pick's network_reach event went to no sink
    EXPECT_EQ(events[0], (Json{{"e", "smart_switch"},
                               {"from", "A"},
                               {"to", "C"},
                               {"reason", "frozen"},
                               {"hop", 1},
                               {"auto", false},
                               {"verified", true}}));
    EXPECT_EQ(notices.last(), (ConnectSwitchInfo{u"A"_s, u"C"_s, false}));
    EXPECT_EQ(rounds, 1);
}

TEST_F(SmartSwitchTest, offOrPinnedNeverSwitches) {
    enabled = false;
    EXPECT_FALSE(trySwitch());
    // Switched off leaves no trace at all, while a pinned node, checked next, does log its reason.
    EXPECT_FALSE(logged(u"[smart-switch]"_s));
    EXPECT_EQ(delayCalls, 0);
    enabled = true;
    locked = u"B"_s;
    EXPECT_FALSE(trySwitch());
    EXPECT_TRUE(logged(u"[smart-switch] a node is pinned by user, auto-switch disabled"_s));
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(SmartSwitchTest, fourAttemptsASessionFailedChangesIncluded) {
    changesSucceed = false;
    // The change ports never update `groups`, so A stays current and B to F are five candidates.
    // Four attempts use up four of them; one is still left on the fifth call, so it is the limit
    // that stops it and not a lack of nodes.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(trySwitch());
    EXPECT_EQ(changes.size(), 4);
    EXPECT_EQ(smartSwitch->triedNodes().size(), 4);
    EXPECT_FALSE(trySwitch());
    EXPECT_TRUE(logged(u"[smart-switch] reached max 4 this session, leaving manual switch"_s));
    EXPECT_EQ(changes.size(), 4);
    smartSwitch->reset();  // the connection stopped and started again
    changesSucceed = true;
    EXPECT_TRUE(trySwitch());
}

TEST_F(SmartSwitchTest, nothingLeftToTryEndsQuietly) {
    // The only member is the current node, so there are no candidates and the attempt ends before
    // any delay test or log line.
    groups = {group(u"Proxy"_s, GroupType::Selector, {u"A"_s}, u"A"_s)};
    EXPECT_FALSE(trySwitch());
    EXPECT_EQ(delayCalls, 0);
    EXPECT_FALSE(logged(u"[smart-switch]"_s));
}

TEST_F(SmartSwitchTest, fallbackWithAFreshFailureIsNoCandidate) {
    groups = {group(u"Proxy"_s, GroupType::Selector, {u"A"_s, u"B"_s}, u"A"_s)};
    // By the fixture's defaults B has a delay of 100 and would pass its probe, so the refusal
    // below comes from these two records.
    smart->record(u"B"_s, 0, 10, std::nullopt, false, 3, u"pick"_s, 3, 3, NodeTransport::unknown, {});
    smart->record(u"B"_s, 0, 10, std::nullopt, false, 3, u"pick"_s, 3, 3, NodeTransport::unknown, {});
    EXPECT_FALSE(trySwitch());
    EXPECT_TRUE(logged(u"[smart-switch] no usable candidate among 1, leaving manual switch"_s));
}

TEST_F(SmartSwitchTest, unverifiedFallbackIsSaidSo) {
    groups = {group(u"Proxy"_s, GroupType::Selector, {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s}, u"A"_s)};
    // With distinct delays the order is fixed: B at 10 is the fastest and becomes the fallback
    // once the probes have failed.
    for (const char *n : {"B", "C", "D", "E", "F"}) probePasses.insert(QString::fromLatin1(n), false);
    delays = {{u"B"_s, 10}, {u"C"_s, 20}, {u"D"_s, 30}, {u"E"_s, 40}, {u"F"_s, 50}};
    EXPECT_TRUE(trySwitch(false));  // four probes fail, the fastest is the fallback
    EXPECT_TRUE(logged(u"(verified=false, auto=false), 1/4"_s));
    EXPECT_EQ(events.last()["verified"], false);
    // The reason follows the argument of trySwitch: true gave "frozen" in the first test, false
    // gives "unreachable".
    EXPECT_EQ(events.last()["reason"], "unreachable");
}

TEST_F(SmartSwitchTest, insideTheAutomaticGroupAndBackAgain) {
    // Proxy points at Auto and Auto at A, so the node in use is A and the switch has to happen
    // inside Auto. It goes through the core-only port, and the last field of the notice becomes
    // true.
    groups = {group(u"Proxy"_s, GroupType::Selector, {u"Auto"_s, u"A"_s, u"B"_s}, u"Auto"_s),
              group(u"Auto"_s, GroupType::URLTest, {u"A"_s, u"B"_s}, u"A"_s)};
    EXPECT_TRUE(trySwitch());
    EXPECT_EQ(changes, QStringList{u"core Auto B"_s});
    EXPECT_EQ(notices.last(), (ConnectSwitchInfo{u"A"_s, u"B"_s, true}));
    auto undo = smartSwitch->undo(*notices.last());
    // Ready without moving the clock, because the change ports return without sleeping.
    ASSERT_TRUE(undo.isReady());
    // The way back is made in Auto again, not in the outer selector.
    EXPECT_EQ(changes.last(), u"core Auto A"_s);
    EXPECT_EQ(notices.last(), std::nullopt);
    EXPECT_EQ(switchedBack, 1);
    EXPECT_FALSE(trySwitch());
    EXPECT_TRUE(logged(u"[smart-switch] suspended by user undo this session"_s));
}

TEST_F(SmartSwitchTest, undoWithoutOriginOnlySuspends) {
    // With no origin there is nothing to return to: no change is asked for and no message shown,
    // yet the session is still suspended.
    auto undo = smartSwitch->undo(ConnectSwitchInfo{QString(), u"B"_s, false});
    ASSERT_TRUE(undo.isReady());
    EXPECT_TRUE(smartSwitch->suspended());
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(switchedBack, 0);
}

TEST(NodeRecheckBudget, oneRunPerWindowAndTwelveSecondsEach) {
    FakeClock clock;
    NodeRecheckBudget budget;
    int runs = 0;
    // Builds a probe of a chosen length. `takes` is captured by value since the factory has
    // returned by the time the probe runs, and `runs` goes up before the wait, so a request that
    // never starts its probe leaves it alone.
    auto probe = [&runs, &clock](std::chrono::milliseconds takes) {
        return [&runs, takes](std::function<bool()> isCurrent) -> QCoro::Task<std::optional<bool>> {
            ++runs;
            co_await sleepFor(takes);
            co_return isCurrent() ? std::optional<bool>(true) : std::nullopt;
        };
    };
    auto finish = [&clock](QCoro::Task<std::optional<bool>> &t) {
        // Allows 20 s of fake time, more than the longest probe here, 12 s.
        for (int i = 0; i < 20000 && !t.isReady(); ++i) clock.advance(1ms);
        return takeFinished(t);
    };
    auto first = budget.run([] { return true; }, probe(2s));
    EXPECT_EQ(finish(first), true);
    // The first run ends at about 2 s, so the next request comes at about 292 s and is turned
    // down. Another 10 s makes it 302 s, where a run is allowed again.
    clock.advance(290s);
    auto tooSoon = budget.run([] { return true; }, probe(2s));
    EXPECT_EQ(finish(tooSoon), std::nullopt);
    EXPECT_EQ(runs, 1);
    clock.advance(10s);
    // Lasts exactly as long as the limit, which already counts as too long.
    auto slow = budget.run([] { return true; }, probe(12s));
    EXPECT_EQ(finish(slow), std::nullopt);  // past its 12 s
    EXPECT_EQ(runs, 2);
    clock.advance(300s);
    auto invalidated = budget.run([] { return true; }, probe(1s));
    // Called while the probe is still waiting: the run has started and counts, but its answer is
    // thrown away.
    budget.invalidate();
    EXPECT_EQ(finish(invalidated), std::nullopt);
    auto refused = budget.run([] { return false; }, probe(1s));
    EXPECT_EQ(finish(refused), std::nullopt);
    // The first, slow and invalidated runs make three; the refused request never reached its
    // probe.
    EXPECT_EQ(runs, 3);
}

}  // namespace
