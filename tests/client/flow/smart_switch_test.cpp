// The smart switch over the connect flow's roles, with the real smart
// selection engine probing through scripted delays and downloads.

#include "common/common_print.h"
#include "common/future_ext.h"
#include "flow/fake_flow_host.h"
#include "l10n/app_localizations.h"
#include "manager/connect_flow/connect_flow_model.h"
#include "manager/connect_flow/smart_switch.h"
#include "manager/scheduler/scheduler_selection.h"
#include "manager/scheduler/smart_select.h"

#include "support/fake_clock.h"
#include "support/task_await.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using pelko::testing::FakeClock;

namespace {

// One list for the whole program, as it is a function-local static: SetUp must clear it, or a test
// would find lines of the one before.
QStringList &logLines() {
    static QStringList lines;
    return lines;
}

Group group(const QString &name, GroupType type, const QStringList &members, const QString &now = {}) {
    Group g;
    g.name = name;
    g.type = type;
    // The member named Auto gets the type of an automatic group and the rest that of a plain node,
    // so a selector can hold both.
    for (const QString &m : members) g.all.append(Proxy{m, m == u"Auto"_s ? u"URLTest"_s : u"Vless"_s, std::nullopt});
    if (!now.isEmpty()) g.now = now;
    return g;
}

// Records each move as "unified group node" or "core group node".
class RecordingSwitcher final : public FlowNodeSwitch {
public:
    // Moves are noted before this answer is given, so failed ones appear in changes too.
    bool succeed = true;
    QStringList changes;

    // Nothing is awaited here or in changeProxyUnified, so a move is finished as soon as it is
    // called. The undo tests rely on this when they expect a ready task without moving the clock.
    QCoro::Task<bool> changeProxyCoreOnly(QString group, QString node, std::function<bool()>) override {
        changes.append(u"core "_s + group + u' ' + node);
        co_return succeed;
    }
    QCoro::Task<bool> changeProxyUnified(QString group, QString node, std::function<bool()>, bool) override {
        changes.append(u"unified "_s + group + u' ' + node);
        co_return succeed;
    }
    void releaseConnections() override {}
    void updateGroupsDebounce() override {}
    void clearAutoGroupPin() override {}
    void persistSelection(QString, QString) override {}
};

class RecordingRounds final : public FlowRounds {
public:
    int switchRounds = 0;
    // An empty entry means that a target told earlier was taken back.
    QList<std::optional<QString>> targets;  // each noteSwitchTarget
    QStringList nodeSwitches;               // "from>to reason"

    void restartRound() override {}
    void beginSwitchRound(ConnectSwitchInfo) override { ++switchRounds; }
    void scheduleChecks() override {}
    void noteSwitchTarget(std::optional<QString> node) override { targets.append(std::move(node)); }
    void recordNodeSwitch(bool, const QString &from, int, ConnectFailReason reason, const QString &to, bool) override {
        // A reason other than dataFrozen is written as unreachable.
        nodeSwitches.append(from + u'>' + to + u' ' +
                            (reason == ConnectFailReason::dataFrozen ? u"frozen"_s : u"unreachable"_s));
    }
};

// The order of members matters: the selection refers to hint, and smartSwitch, which is given
// references to the roles, the flow and the engine, comes last so that it is destroyed first.
class SmartSwitchTest : public ::testing::Test {
protected:
    FakeClock clock;
    SchedulerHint hint;
    SchedulerSelection selection{hint, [] { return false; }, {}};
    QHash<QString, std::optional<qint64>> delays;
    QHash<QString, bool> probePasses;  // absent: passes
    int delayCalls = 0;
    std::unique_ptr<SmartSelectEngine> smart;

    FakeFlowEngine engine;
    FakeFlowNodes nodes;
    RecordingSwitcher switcher;
    FakeFlowScreen screen;
    FakeFlowReports reports;
    RecordingRounds rounds;
    ConnectFlow flow;
    std::unique_ptr<SmartSwitch> smartSwitch;

    // Member coroutines: the engine's ports hold only plain forwarding lambdas.
    QCoro::Task<DataProbeResult> probeAnswer(QString node) {
        // The answer waits on the fake clock, so it arrives while trySwitch moves the time on and
        // not within the call itself.
        co_await sleepFor(1ms);
        if (probePasses.value(node, true)) co_return DataProbeResult{true, 20000, 40, GwLayer::none, QString()};
        co_return DataProbeResult{false, 0, 40, GwLayer::tcp, u"reset"_s};
    }
    QCoro::Task<std::optional<qint64>> delayAnswer(QString node) {
        // Counted before the wait, so a count of 0 proves that no delay test was even started.
        ++delayCalls;
        co_await sleepFor(1ms);
        // A node without an entry answers 100 ms; an entry that holds no value stands for a node
        // without a delay.
        co_return delays.value(node, std::optional<qint64>(100));
    }

    void SetUp() override {
        logLines().clear();
        CommonPrint::instance().attach(LogListTarget{[](const Log &l) { logLines().append(l.payload); },
                                                     [](const Log &l) { logLines().append(l.payload); }});
        SmartSelectPorts ports;
        ports.downloadTargets = {u"t1"_s, u"t2"_s, u"t3"_s};
        ports.reachTarget = u"t204"_s;
        // The coroutine is a member taking the node by value, so the name lives in its own frame.
        // Were the lambda itself the coroutine, its captures would be lost if the lambda went away
        // during the wait.
        ports.dataProbe = [this](QString, QString node) { return probeAnswer(std::move(node)); };
        ports.delay = [this](QString, QString node) { return delayAnswer(std::move(node)); };
        smart = std::make_unique<SmartSelectEngine>(ports, selection);
        // A is the current node, which leaves five others to choose from.
        nodes.groupList = {
            group(u"Proxy"_s, GroupType::Selector, {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s}, u"A"_s)};
        smartSwitch = std::make_unique<SmartSwitch>(
            SmartSwitch::Roles{engine, nodes, switcher, screen, reports, rounds}, flow, *smart);
    }
    // The log printer is a single instance that outlives the test, so the targets must be taken
    // off again.
    void TearDown() override { CommonPrint::instance().detach(); }

    bool trySwitch(bool frozen = true) {
        auto task = smartSwitch->maybeSwitch(frozen);
        // Drives the switch by hand, 1 ms at a time and for at most 10 s of fake time, so that a
        // task that hangs cannot block the run forever.
        for (int i = 0; i < 10000 && !task.isReady(); ++i) clock.advance(1ms);
        return takeFinished(task);
    }
    bool logged(const QString &text) const {
        return std::any_of(logLines().cbegin(), logLines().cend(),
                           [&text](const QString &l) { return l.contains(text); });
    }
};

TEST_F(SmartSwitchTest, switchesTheMainGroupAndReportsIt) {
    // C answers in 20 ms, ahead of B with 50 and of D, E and F with the default 100, and its probe
    // passes, so it is the verified pick.
    delays = {{u"B"_s, 50}, {u"C"_s, 20}};
    EXPECT_TRUE(trySwitch(true));
    EXPECT_EQ(switcher.changes, QStringList{u"unified Proxy C"_s});
    EXPECT_EQ(smartSwitch->pendingTarget(), u"C"_s);
    EXPECT_TRUE(logged(u"[smart-switch] auto-switching to \"C\" (verified=true, auto=false), 1/4"_s));
    ASSERT_EQ(reports.telemetry.size(), 1);  // the pick's network_reach event went to no sink
    // The whole object is compared, so an added or missing key fails the test as well.
    EXPECT_EQ(reports.telemetry[0], (Json{{"e", "smart_switch"},
                                          {"from", "A"},
                                          {"to", "C"},
                                          {"reason", "frozen"},
                                          {"hop", 1},
                                          {"auto", false},
                                          {"verified", true}}));
    EXPECT_EQ(screen.switchNotice, (ConnectSwitchInfo{u"A"_s, u"C"_s, false}));
    EXPECT_EQ(rounds.switchRounds, 1);
    // The flow is told the target before the move, so it takes the change for its own.
    EXPECT_EQ(rounds.targets, (QList<std::optional<QString>>{u"C"_s}));
    EXPECT_EQ(rounds.nodeSwitches, QStringList{u"A>C frozen"_s});
}

TEST_F(SmartSwitchTest, offOrPinnedNeverSwitches) {
    nodes.smartSwitch = false;
    EXPECT_FALSE(trySwitch());
    // This has to come before the pinned case: logged searches all lines since SetUp, and the next
    // call does write one.
    EXPECT_FALSE(logged(u"[smart-switch]"_s));
    EXPECT_EQ(delayCalls, 0);
    nodes.smartSwitch = true;
    nodes.locked = u"B"_s;
    EXPECT_FALSE(trySwitch());
    EXPECT_TRUE(logged(u"[smart-switch] a node is pinned by user, auto-switch disabled"_s));
    EXPECT_TRUE(switcher.changes.isEmpty());
}

TEST_F(SmartSwitchTest, fourAttemptsASessionFailedChangesIncluded) {
    switcher.succeed = false;
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(trySwitch());
    // Five nodes besides A were there to try and four have been used, so the refusal below comes
    // from the limit and not from a lack of candidates.
    EXPECT_EQ(switcher.changes.size(), 4);
    // Each failed move takes its target back.
    EXPECT_EQ(rounds.targets.size(), 8);
    EXPECT_EQ(rounds.targets.last(), std::nullopt);
    EXPECT_EQ(smartSwitch->pendingTarget(), std::nullopt);
    EXPECT_EQ(smartSwitch->triedNodes().size(), 4);
    EXPECT_FALSE(trySwitch());
    EXPECT_TRUE(logged(u"[smart-switch] reached max 4 this session, leaving manual switch"_s));
    EXPECT_EQ(switcher.changes.size(), 4);
    // Clears both the count of attempts and what blocked the fifth one, so a switch is possible
    // again.
    smartSwitch->reset();  // the connection stopped and started again
    switcher.succeed = true;
    EXPECT_TRUE(trySwitch());
}

TEST_F(SmartSwitchTest, nothingLeftToTryEndsQuietly) {
    // The only member is the current node, so the switch ends before any delay test and without a
    // log line.
    nodes.groupList = {group(u"Proxy"_s, GroupType::Selector, {u"A"_s}, u"A"_s)};
    EXPECT_FALSE(trySwitch());
    EXPECT_EQ(delayCalls, 0);
    EXPECT_FALSE(logged(u"[smart-switch]"_s));
}

TEST_F(SmartSwitchTest, fallbackWithAFreshFailureIsNoCandidate) {
    nodes.groupList = {group(u"Proxy"_s, GroupType::Selector, {u"A"_s, u"B"_s}, u"A"_s)};
    // B's scripted probe would pass and its delay is the default 100 ms, so the failures recorded
    // here are what rules it out. It still counts in the "among 1" of the log line.
    smart->record(u"B"_s, 0, 10, std::nullopt, false, 3, u"pick"_s, 3, 3, NodeTransport::unknown, {});
    smart->record(u"B"_s, 0, 10, std::nullopt, false, 3, u"pick"_s, 3, 3, NodeTransport::unknown, {});
    EXPECT_FALSE(trySwitch());
    EXPECT_TRUE(logged(u"[smart-switch] no usable candidate among 1, leaving manual switch"_s));
}

TEST_F(SmartSwitchTest, unverifiedFallbackIsSaidSo) {
    nodes.groupList = {
        group(u"Proxy"_s, GroupType::Selector, {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s}, u"A"_s)};
    // With all five failing, no candidate can be verified. Unlike the failures recorded beforehand
    // in the test above, these do not stop the switch: it goes ahead and reports verified as
    // false.
    for (const char *n : {"B", "C", "D", "E", "F"}) probePasses.insert(QString::fromLatin1(n), false);
    delays = {{u"B"_s, 10}, {u"C"_s, 20}, {u"D"_s, 30}, {u"E"_s, 40}, {u"F"_s, 50}};
    EXPECT_TRUE(trySwitch(false));  // four probes fail, the fastest is the fallback
    EXPECT_TRUE(logged(u"(verified=false, auto=false), 1/4"_s));
    EXPECT_EQ(reports.telemetry.back()["verified"], false);
    EXPECT_EQ(reports.telemetry.back()["reason"], "unreachable");
}

TEST_F(SmartSwitchTest, insideTheAutomaticGroupAndBackAgain) {
    // Proxy points at Auto, and Auto is on A, so A is the node in use. The move is therefore made
    // inside Auto through the core-only call, and the selector stays on Auto.
    nodes.groupList = {group(u"Proxy"_s, GroupType::Selector, {u"Auto"_s, u"A"_s, u"B"_s}, u"Auto"_s),
                       group(u"Auto"_s, GroupType::URLTest, {u"A"_s, u"B"_s}, u"A"_s)};
    EXPECT_TRUE(trySwitch());
    EXPECT_EQ(switcher.changes, QStringList{u"core Auto B"_s});
    EXPECT_EQ(screen.switchNotice, (ConnectSwitchInfo{u"A"_s, u"B"_s, true}));
    // Undo goes back by the same path, as the notice's last flag marks a move inside the automatic
    // group. It also clears the notice and suspends the switch, which is why the next try is
    // refused.
    auto undo = smartSwitch->undo(*screen.switchNotice);
    ASSERT_TRUE(undo.isReady());
    EXPECT_EQ(switcher.changes.last(), u"core Auto A"_s);
    EXPECT_EQ(screen.switchNotice, std::nullopt);
    EXPECT_EQ(screen.notices, QStringList{AppLocalizations().switchedBackReceipt()});
    EXPECT_FALSE(trySwitch());
    EXPECT_TRUE(logged(u"[smart-switch] suspended by user undo this session"_s));
}

TEST_F(SmartSwitchTest, undoWithoutOriginOnlySuspends) {
    // With no node to go back to, there is no move and no receipt, yet the switch is still
    // suspended.
    auto undo = smartSwitch->undo(ConnectSwitchInfo{QString(), u"B"_s, false});
    ASSERT_TRUE(undo.isReady());
    EXPECT_TRUE(smartSwitch->suspended());
    EXPECT_TRUE(switcher.changes.isEmpty());
    EXPECT_TRUE(screen.notices.isEmpty());
}

}  // namespace
