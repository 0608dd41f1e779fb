// The pieces that make a node change safe, over an engine kept in memory: the
// multi-group transaction with its roll-back, the one-group commit, the
// planner of GLOBAL's target, the sync with its read-back, and the queue.

#include "common/completer.h"
#include "manager/start/global_selection.h"
#include "manager/start/proxy_commit.h"
#include "manager/start/proxy_selection_queue.h"
#include "support/task_await.h"

#include <QMap>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Groups and their selections; a switch of a refused group answers the
// message; `onSwitch` lets a third party act after a switch.
struct MemoryEngine {
    // Selected node by group. A group that is not a key reads back as nullopt, which is how a
    // table row says that the engine has no selection for it.
    QMap<QString, QString> now;
    // Answer by group; an empty or absent entry means the switch is accepted.
    QMap<QString, QString> refuse;
    std::function<void(const QString &group)> onSwitch;
    QStringList switches;

    QCoro::Task<std::optional<QString>> read(QString group) {
        if (!now.contains(group)) co_return std::nullopt;
        co_return now.value(group);
    }
    QCoro::Task<QString> switchTo(QString group, QString node) {
        switches.push_back(group + u"→"_s + node);
        QString refused = refuse.value(group);
        if (refused.isEmpty()) now[group] = node;
        // Runs after the selection is written and before the answer is returned, refused switches
        // included, so what a third party does here is already in place when the caller goes on.
        if (onSwitch) onSwitch(group);
        co_return refused;
    }
};

struct GroupsCase {
    const char *name;
    QMap<QString, QString> now;
    QMap<QString, QString> refuse;
    // The order counts: the switches follow it, Main before GLOBAL in these rows.
    GroupSelections selections;
    // After the switch of this group, a third party sets Main to "X" (empty: nobody).
    QString thirdPartyAfter;
    // The transaction stops being current after the switch of this group.
    QString staleAfter;
    ProxyGroupCommit expected;
    QStringList expectedSwitches;
    QMap<QString, QString> expectedNow;
};

// Three endings are told apart. committed means each group is on its target; rejected means that
// nothing changed or that the switched group was put back; recoveryIncomplete means that a
// switched group was not put back, so the engine stays in a mixed state.
TEST(SelectionCommit, GroupTransactionTable) {
    const QMap<QString, QString> onA{{u"Main"_s, u"A"_s}, {u"GLOBAL"_s, u"A"_s}};
    const GroupSelections toB{{u"Main"_s, u"B"_s}, {u"GLOBAL"_s, u"B"_s}};
    const QList<GroupsCase> cases{
        {"already on target",
         onA,
         {},
         {{u"Main"_s, u"A"_s}, {u"GLOBAL"_s, u"A"_s}},
         {},
         {},
         ProxyGroupCommit::committed,
         {},
         onA},
        {"both switched",
         onA,
         {},
         toB,
         {},
         {},
         ProxyGroupCommit::committed,
         {u"Main→B"_s, u"GLOBAL→B"_s},
         {{u"Main"_s, u"B"_s}, {u"GLOBAL"_s, u"B"_s}}},
        {"snapshot misses a selection",
         {{u"Main"_s, u"A"_s}},
         {},
         toB,
         {},
         {},
         ProxyGroupCommit::rejected,
         {},
         {{u"Main"_s, u"A"_s}}},
        {"second switch refused, first restored",
         onA,
         {{u"GLOBAL"_s, u"no"_s}},
         toB,
         {},
         {},
         ProxyGroupCommit::rejected,
         {u"Main→B"_s, u"GLOBAL→B"_s, u"Main→A"_s},
         onA},
        {"third party changed the group before the roll-back",
         onA,
         {{u"GLOBAL"_s, u"no"_s}},
         toB,
         u"GLOBAL"_s,
         {},
         ProxyGroupCommit::recoveryIncomplete,
         {u"Main→B"_s, u"GLOBAL→B"_s},
         {{u"Main"_s, u"X"_s}, {u"GLOBAL"_s, u"A"_s}}},
        {"no longer current during the roll-back",
         onA,
         {{u"GLOBAL"_s, u"no"_s}},
         toB,
         {},
         u"GLOBAL"_s,
         ProxyGroupCommit::recoveryIncomplete,
         {u"Main→B"_s, u"GLOBAL→B"_s},
         {{u"Main"_s, u"B"_s}, {u"GLOBAL"_s, u"A"_s}}},
    };
    for (const GroupsCase &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryEngine engine{c.now, c.refuse, {}, {}};
        bool current = true;
        engine.onSwitch = [&](const QString &group) {
            // Main→B is sent, GLOBAL refuses, and Main now reads X instead of B. The roll-back
            // must leave the foreign choice alone, so no Main→A is expected and Main stays on X.
            if (group == c.thirdPartyAfter) engine.now[u"Main"_s] = u"X"_s;
            // Once the transaction is out of date it may not send anything more, not even the
            // roll-back, so Main stays on B while GLOBAL stays on A.
            if (group == c.staleAfter) current = false;
        };
        std::optional<GroupSelections> committed;
        ProxyGroupsCommitSteps steps;
        steps.selections = c.selections;
        steps.allows = [](const QString &) { return true; };
        steps.isCurrent = [&current] { return current; };
        steps.readSelected = [&engine](QString g) { return engine.read(g); };
        steps.switchTo = [&engine](QString g, QString n) { return engine.switchTo(g, n); };
        steps.onCommitted = [&committed](const GroupSelections &s) { committed = s; };
        auto task = commitProxyGroups(std::move(steps));
        EXPECT_EQ(awaitTask(task), c.expected);
        EXPECT_EQ(engine.switches, c.expectedSwitches);
        EXPECT_EQ(engine.now, c.expectedNow);
        // onCommitted may fire for a full commit alone; otherwise a caller would remember a
        // selection the engine does not have.
        EXPECT_EQ(committed.has_value(), c.expected == ProxyGroupCommit::committed);
    }
}

TEST(SelectionCommit, HardExcludedNodeIsNeverSwitched) {
    MemoryEngine engine{{{u"Main"_s, u"A"_s}, {u"GLOBAL"_s, u"A"_s}}, {}, {}, {}};
    ProxyGroupsCommitSteps steps;
    steps.selections = {{u"Main"_s, u"B"_s}, {u"GLOBAL"_s, u"B"_s}};
    // B is barred for both groups, so the check has to come before the first switch, and the
    // result is rejected with the engine untouched.
    steps.allows = [](const QString &n) { return n != u"B"_s; };
    steps.isCurrent = [] { return true; };
    steps.readSelected = [&engine](QString g) { return engine.read(g); };
    steps.switchTo = [&engine](QString g, QString n) { return engine.switchTo(g, n); };
    steps.onCommitted = [](const GroupSelections &) { FAIL(); };
    auto task = commitProxyGroups(std::move(steps));
    EXPECT_EQ(awaitTask(task), ProxyGroupCommit::rejected);
    EXPECT_TRUE(engine.switches.isEmpty());
}

TEST(SelectionCommit, OneGroupCommitTable) {
    struct Case {
        const char *name;
        QString refuse;
        bool engineKeepsOld;  // accepts but reads back the old node
        bool throws;
        bool expected;
    };
    for (const Case &c :
         {Case{"confirmed", {}, false, false, true}, Case{"refused", u"busy"_s, false, false, false},
          Case{"read back differs", {}, true, false, false}, Case{"engine throws", {}, false, true, false}}) {
        SCOPED_TRACE(c.name);
        QString now = u"A"_s;
        int committed = 0;
        ProxySelectionCommitSteps steps;
        steps.proposed = u"B"_s;
        steps.isEligible = [](const QString &) { return true; };
        steps.apply = [&]() -> QCoro::Task<QString> {
            // The co_return below makes this lambda a coroutine, so the exception is held in the
            // task and comes out where the commit awaits it. The table expects false from the
            // commit, not an exception that reaches the test.
            if (c.throws) throw std::runtime_error("link closed");
            // With engineKeepsOld the answer is empty, as for an accepted switch, but now stays A;
            // only the read-back can notice that.
            if (c.refuse.isEmpty() && !c.engineKeepsOld) now = u"B"_s;
            co_return c.refuse;
        };
        steps.readBack = [&]() -> QCoro::Task<std::optional<QString>> { co_return now; };
        steps.onCommitted = [&committed] { ++committed; };
        auto task = commitProxySelection(std::move(steps));
        EXPECT_EQ(awaitTask(task), c.expected);
        EXPECT_EQ(committed, c.expected ? 1 : 0);
    }
}

// Members all get the same proxy type, even names that stand for a group such as Main or GLOBAL,
// so the planner's rows differ only in names, group types, selections and mode.
Group group(const QString &name, GroupType type, const QStringList &members, std::optional<QString> now) {
    Group g;
    g.name = name;
    g.type = type;
    for (const QString &m : members) g.all.push_back(Proxy{m, u"Shadowsocks"_s, std::nullopt});
    g.now = std::move(now);
    return g;
}

// An explicit target is trimmed and works in rule mode too. Without one the planner needs global
// mode, groups, a GLOBAL group and a selector that does not point at GLOBAL; it then takes the
// selector's stored selection if that is a member, and otherwise its now. With Z stored for Main,
// whose members are A and B, the target is therefore A.
TEST(GlobalSelection, PlannerTable) {
    const Group main = group(u"Main"_s, GroupType::Selector, {u"A"_s, u"B"_s}, u"A"_s);
    // GLOBAL starts on B, so a target of B is alreadyInSync and a target of A gives synced, which
    // in a plan means that the switch is still to be made.
    const Group global = group(u"GLOBAL"_s, GroupType::Selector, {u"DIRECT"_s, u"Main"_s, u"A"_s, u"B"_s}, u"B"_s);
    const Group pointsAtGlobal = group(u"Main"_s, GroupType::Selector, {u"GLOBAL"_s}, u"GLOBAL"_s);
    // A URLTest group is no Selector, so its current node is not taken as the target.
    const Group autoGroup = group(u"Auto"_s, GroupType::URLTest, {u"A"_s}, u"A"_s);
    struct Case {
        const char *name;
        std::optional<QString> target;
        QList<Group> groups;
        Mode mode;
        QMap<QString, QString> selected;
        // The last value is true in one row only: GLOBAL is already on B but the stored selections
        // have no entry for it. With B stored for GLOBAL as well it is false.
        GlobalSyncPlan expected;
    };
    const QList<Case> cases{
        {"rule mode without target",
         {},
         {main, global},
         Mode::rule,
         {},
         {GlobalSyncStatus::skippedNotGlobalMode, {}, false}},
        {"no groups", {}, {}, Mode::global, {}, {GlobalSyncStatus::skippedGroupsNotReady, {}, false}},
        {"no GLOBAL", {}, {main}, Mode::global, {}, {GlobalSyncStatus::skippedNoGlobalGroup, {}, false}},
        {"no selector",
         {},
         {autoGroup, global},
         Mode::global,
         {},
         {GlobalSyncStatus::skippedNoPrimaryTarget, {}, false}},
        {"selector points at GLOBAL",
         {},
         {pointsAtGlobal, global},
         Mode::global,
         {},
         {GlobalSyncStatus::skippedNoPrimaryTarget, {}, false}},
        {"stored selection no member: now wins",
         {},
         {main, global},
         Mode::global,
         {{u"Main"_s, u"Z"_s}},
         {GlobalSyncStatus::synced, u"A"_s, false}},
        {"stored selection wins over now",
         {},
         {main, global},
         Mode::global,
         {{u"Main"_s, u"B"_s}},
         {GlobalSyncStatus::alreadyInSync, u"B"_s, true}},
        {"already in sync, stored too",
         {},
         {main, global},
         Mode::global,
         {{u"Main"_s, u"B"_s}, {u"GLOBAL"_s, u"B"_s}},
         {GlobalSyncStatus::alreadyInSync, u"B"_s, false}},
        {"explicit target in rule mode",
         u" A "_s,
         {main, global},
         Mode::rule,
         {},
         {GlobalSyncStatus::synced, u"A"_s, false}},
        {"explicit target GLOBAL lacks",
         u"C"_s,
         {main, global},
         Mode::rule,
         {},
         {GlobalSyncStatus::skippedTargetMissing, u"C"_s, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(planGlobalSelection(c.target, c.groups, c.mode, c.selected), c.expected);
    }
}

TEST(GlobalSelection, SyncConfirmsByReadingBack) {
    // Main is on B and GLOBAL on A, so each row plans a real switch to B and reaches the engine
    // steps.
    const QList<Group> groups{group(u"Main"_s, GroupType::Selector, {u"A"_s, u"B"_s}, u"B"_s),
                              group(u"GLOBAL"_s, GroupType::Selector, {u"A"_s, u"B"_s}, u"A"_s)};
    struct Case {
        const char *name;
        QString refuse;
        bool sticks;  // the engine really changes
        GlobalSyncStatus expected;
        QString error;
        const char *line;
    };
    for (const Case &c :
         {Case{"confirmed", {}, true, GlobalSyncStatus::synced, {}, "globalSync: GLOBAL → \"B\" (core confirmed)"},
          Case{"refused", u"locked"_s, true, GlobalSyncStatus::failedCoreRejected, u"locked"_s,
               "globalSync: core rejected GLOBAL → \"B\": locked"},
          Case{"reads back nothing",
               {},
               false,
               GlobalSyncStatus::failedNotConfirmed,
               {},
               "globalSync: NOT confirmed — GLOBAL reads back as \"<unknown>\", expected \"B\"; selectedMap left "
               "untouched"}}) {
        SCOPED_TRACE(c.name);
        QStringList lines;
        QList<std::pair<QString, QString>> confirmed;
        GlobalSyncSteps steps;
        steps.groups = groups;
        steps.mode = Mode::global;
        steps.log = [&lines](const QString &line, LogLevel) { lines.push_back(line); };
        // In the refused row the read-back would report B; the result is still failedCoreRejected,
        // so the refusal alone decides.
        steps.switchTo = [&c](QString, QString) -> QCoro::Task<QString> { co_return c.refuse; };
        // An empty string means that no selection could be read, and the log line then shows a
        // placeholder instead of a node.
        steps.readGlobal = [&c]() -> QCoro::Task<QString> { co_return c.sticks ? u"B"_s : QString(); };
        steps.onConfirmed = [&confirmed](const QString &g, const QString &n) { confirmed.push_back({g, n}); };
        auto task = ensureGlobalSelection(std::move(steps));
        const GlobalSyncResult r = awaitTask(task);
        EXPECT_EQ(r, (GlobalSyncResult{c.expected, u"B"_s, c.error}));
        EXPECT_EQ(lines, QStringList{QString::fromUtf8(c.line)});
        EXPECT_EQ(confirmed.size(), c.expected == GlobalSyncStatus::synced ? 1 : 0);
    }
}

QCoro::Task<int> gated(Completer<bool> gate, QStringList *order, QString name, bool fail) {
    co_await gate;
    // Pushed before the failure, so the order shows a task that ran even if it then threw.
    order->push_back(name);
    if (fail) throw std::runtime_error("task failed");
    // The count includes earlier tasks: b returns 2 because a has already added its name, though a
    // failed.
    co_return int(order->size());
}

TEST(SelectionQueue, TasksRunInOrderAndAFailureReachesOnlyItsCaller) {
    ProxySelectionQueue queue;
    QStringList order;
    Completer<bool> first, second;
    auto a = queue.run<int>([&] { return gated(first, &order, u"a"_s, true); });
    auto b = queue.run<int>([&] { return gated(second, &order, u"b"_s, false); });
    // b's gate opens first, so from here on the queue alone keeps b from running.
    second.complete(true);
    EXPECT_TRUE(order.isEmpty()) << "b started before a ended";
    EXPECT_FALSE(queue.isIdle());
    first.complete(true);
    // The failure comes out at a's caller; the queue goes on, and b still delivers its result.
    EXPECT_THROW(awaitTask(a), std::runtime_error);
    EXPECT_EQ(awaitTask(b), 2);
    EXPECT_EQ(order, (QStringList{u"a"_s, u"b"_s}));
    EXPECT_TRUE(queue.isIdle());
}

}  // namespace
