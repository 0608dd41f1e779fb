// Selection changes against the stand-in engine: remembered in the profile
// only once the engine has confirmed them, dropped when the profile changed
// while they waited, the group and GLOBAL rolled back together, the shared
// debounce of the plain and the unified change, the global-mode sync, and the
// group read that waits for an engine still loading.

#include "common/completer.h"
#include "controller/proxies_controller_ext.h"
#include "controller/safe_start_controller_ext.h"
#include "controller/setup_controller_ext.h"
#include "controller_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Drives the proxy controller's calls through a ControllerFixture and compares three views of one
// choice: the selection the engine reports, the selectedMap kept in the profile, and the
// changeProxy requests the engine traced. In the tests that use it, prepare comes first: it adds
// profile 1, starts the engine and then applies the profile, which gives the engine its groups. An
// ASSERT in prepare leaves prepare alone, so a failed setup is reported while the calling test
// goes on.
void prepare(ControllerFixture &f) {
    f.addProfile(1, standardProfile());
    ASSERT_TRUE(f.startEngine());
    const ProfileApplyResult r = f.run(SafeStartControllerExt::applyProfileChecked(f.ctl()));
    ASSERT_TRUE(r.ok) << r.toString().toStdString();
}

// A missing profile and a profile without an entry for the group both give nullopt, so a test that
// expects nullopt cannot tell them apart.
std::optional<QString> stored(const ControllerFixture &f, qint64 id, const QString &group) {
    const auto p = f.profile(id);
    return p ? p->selectedMap.value(group) : std::nullopt;
}

// The changeProxy requests the engine received, as "group→node".
QStringList changes(const ControllerFixture &f) {
    QStringList out;
    for (const Json &line : f.traced(u"changeProxy"_s)) {
        // The trace keeps the request's data as JSON text inside JSON, so it is parsed a second
        // time. Refused requests are listed too, since this is what was asked and not what was
        // accepted.
        const Json data = Json::parse(line["data"].get<std::string>());
        out.push_back(QString::fromStdString(data["group-name"].get<std::string>() + "→" +
                                             data["proxy-name"].get<std::string>()));
    }
    return out;
}

// The gate is taken by value, so the suspended coroutine holds its own copy; completing the test's
// copy still wakes it.
QCoro::Task<bool> waitFor(Completer<bool> gate) { co_return co_await gate; }

TEST(ProxySelection, ChangeIsRememberedOnlyWhenTheEngineConfirmsIt) {
    struct Row {
        const char *name;
        Json control;
        bool confirmed;
    };
    for (const Row &row : {Row{"confirmed", Json::object(), true},
                           Row{"engine refuses", Json{{"refuse", {{"Main", "group is locked"}}}}, false}}) {
        SCOPED_TRACE(row.name);
        ControllerFixture f(ControllerFixtureOptions::engineControl(row.control));
        prepare(f);
        const auto before = f.engineSelection(u"Main"_s);
        const qint64 checks = f.c().app.checkIpNumProvider.value();

        const bool ok = f.run(ProxiesControllerExt::changeProxy(f.ctl(), u"Main"_s, u"C"_s));
        EXPECT_EQ(ok, row.confirmed);
        if (row.confirmed) {
            EXPECT_EQ(f.engineSelection(u"Main"_s), u"C"_s);
            EXPECT_EQ(stored(f, 1, u"Main"_s), u"C"_s);
            // The close request may reach the trace after changeProxy has returned, so it is
            // waited for.
            EXPECT_TRUE(spinUntil([&] { return !f.traced(u"closeConnections"_s).isEmpty(); }));
            EXPECT_EQ(f.c().app.checkIpNumProvider.value(), checks + 1);
        } else {
            EXPECT_EQ(f.engineSelection(u"Main"_s), before);
            EXPECT_EQ(stored(f, 1, u"Main"_s), std::nullopt);
            EXPECT_TRUE(f.logged(u"changeProxy: selection unconfirmed; retained previous selection"_s));
            EXPECT_TRUE(f.traced(u"closeConnections"_s).isEmpty());
        }
    }
}

TEST(ProxySelection, ChangeQueuedBeforeAProfileSwitchIsNotCommitted) {
    ControllerFixture f;
    prepare(f);
    Completer<bool> gate;
    // Occupies the selection queue until the gate completes. QCoro tasks start when they are
    // called, so the two changes below are requested under profile 1 and then wait behind this
    // one.
    auto blocker = f.shared.selectionQueue.run<bool>([gate] { return waitFor(gate); });
    auto plain = ProxiesControllerExt::changeProxy(f.ctl(), u"Main"_s, u"C"_s);
    auto unified = ProxiesControllerExt::changeProxyUnified(f.ctl(), u"Main"_s, u"B"_s);
    f.addProfile(2, standardProfile(), u"Second"_s);
    gate.complete(true);

    EXPECT_FALSE(f.run(std::move(plain)));
    EXPECT_FALSE(f.run(std::move(unified)));
    EXPECT_TRUE(f.run(std::move(blocker)));
    // An empty trace shows that both changes were dropped before a request went out; a switch that
    // was later rolled back would show here.
    EXPECT_TRUE(changes(f).isEmpty()) << changes(f).join(u", "_s).toStdString();
    EXPECT_TRUE(f.profile(1)->selectedMap.isEmpty());
    EXPECT_TRUE(f.profile(2)->selectedMap.isEmpty());
}

TEST(ProxySelection, PlainChangesInTwoGroupsWithinTheDebounceAreBothSent) {
    // One debounce for every group: a second group's tap must not drop the
    // first group's choice, or its card shows a node the engine does not use.
    ControllerFixture f;
    prepare(f);
    ProxiesControllerExt::changeProxyDebounce(f.ctl(), u"Main"_s, u"B"_s);
    ProxiesControllerExt::changeProxyDebounce(f.ctl(), u"Other"_s, u"B"_s);
    // Replaces the waiting Main→B but leaves Other→B alone, so two requests are expected from
    // three taps.
    ProxiesControllerExt::changeProxyDebounce(f.ctl(), u"Main"_s, u"C"_s);

    // The profile is written after the engine has confirmed, so once both entries are stored the
    // trace and the engine's state can be read without a further wait.
    ASSERT_TRUE(spinUntil([&] { return stored(f, 1, u"Main"_s) && stored(f, 1, u"Other"_s); }, 20s));
    EXPECT_EQ(changes(f), (QStringList{u"Main→C"_s, u"Other→B"_s}));
    EXPECT_EQ(f.engineSelection(u"Main"_s), u"C"_s);
    EXPECT_EQ(f.engineSelection(u"Other"_s), u"B"_s);
    EXPECT_EQ(stored(f, 1, u"Main"_s), u"C"_s);
    EXPECT_EQ(stored(f, 1, u"Other"_s), u"B"_s);
}

TEST(ProxySelection, PlainThenUnifiedWithinTheDebounceSendsOnlyTheUnified) {
    ControllerFixture f;
    prepare(f);
    ProxiesControllerExt::changeProxyDebounce(f.ctl(), u"Other"_s, u"B"_s);
    // Drops the plain change still waiting for Other, then moves Main and GLOBAL to the same node,
    // in that order.
    ProxiesControllerExt::changeProxyUnifiedDebounce(f.ctl(), u"Main"_s, u"C"_s);

    ASSERT_TRUE(spinUntil([&] { return stored(f, 1, kGlobalGroupName) == u"C"_s; }, 20s));
    EXPECT_EQ(changes(f), (QStringList{u"Main→C"_s, u"GLOBAL→C"_s}));
    EXPECT_EQ(stored(f, 1, u"Main"_s), u"C"_s);
    EXPECT_EQ(stored(f, 1, u"Other"_s), std::nullopt);
    EXPECT_EQ(f.engineSelection(kGlobalGroupName), u"C"_s);
}

TEST(ProxySelection, UnifiedChangeRefusedForGlobalRestoresTheGroup) {
    ControllerFixture f(ControllerFixtureOptions::engineControl(Json{{"refuse", {{"GLOBAL", "GLOBAL is pinned"}}}}));
    prepare(f);
    const auto before = f.engineSelection(u"Main"_s);
    // If Main were already on C, there would be no switch to undo and the expected requests would
    // be wrong.
    ASSERT_NE(before, u"C"_s);

    EXPECT_FALSE(f.run(ProxiesControllerExt::changeProxyUnified(f.ctl(), u"Main"_s, u"C"_s)));
    EXPECT_EQ(changes(f), (QStringList{u"Main→C"_s, u"GLOBAL→C"_s, u"Main→"_s + *before}));
    EXPECT_EQ(f.engineSelection(u"Main"_s), before);
    EXPECT_TRUE(f.profile(1)->selectedMap.isEmpty());
    EXPECT_TRUE(f.logged(u"changeProxyUnified: rejected; selection not committed"_s));
}

TEST(ProxySelection, UnifiedChangeForANodeGlobalDoesNotListSendsNothing) {
    ControllerFixture f;
    prepare(f);
    EXPECT_FALSE(f.run(ProxiesControllerExt::changeProxyUnified(f.ctl(), u"Main"_s, u"Nowhere"_s)));
    EXPECT_TRUE(changes(f).isEmpty());
}

TEST(ProxySelection, GlobalModeSyncFollowsTheMainSelectorAndIsConfirmed) {
    ControllerFixture f;
    prepare(f);
    ASSERT_TRUE(f.run(ProxiesControllerExt::changeProxy(f.ctl(), u"Main"_s, u"B"_s)));
    // Brings the client's groups up to date, so that the sync finds Main on B.
    f.run(ProxiesControllerExt::updateGroups(f.ctl()));
    // Without an explicit target the sync planner skips outside global mode.
    f.c().config.patchClashConfigProvider.update([](ClashConfig p) {
        p.mode = Mode::global;
        return p;
    });

    const GlobalSyncResult synced = f.run(ProxiesControllerExt::syncGlobalSelectionEnsured(f.ctl()));
    EXPECT_EQ(synced, (GlobalSyncResult{GlobalSyncStatus::synced, u"B"_s, {}})) << synced.toString().toStdString();
    EXPECT_EQ(f.engineSelection(kGlobalGroupName), u"B"_s);
    EXPECT_EQ(stored(f, 1, kGlobalGroupName), u"B"_s);
    EXPECT_TRUE(f.logged(u"globalSync: GLOBAL → \"B\" (core confirmed)"_s));

    // Reads the groups again so that they show GLOBAL on B, which leaves the second sync with
    // nothing to do.
    f.run(ProxiesControllerExt::updateGroups(f.ctl()));
    const GlobalSyncResult again = f.run(ProxiesControllerExt::syncGlobalSelection(f.ctl()));
    EXPECT_EQ(again.status, GlobalSyncStatus::alreadyInSync);
}

TEST(ProxySelection, GroupReadWaitsForAnEngineStillLoadingAndGivesUpAfterTwentyTries) {
    struct Row {
        const char *name;
        int hiddenFor;
        bool found;
    };
    // With 3 hidden answers the fourth try finds the groups; 1000 lies far beyond the twenty
    // tries, so that row runs into the limit.
    for (const Row &row : {Row{"groups after three empty answers", 3, true}, Row{"never any group", 1000, false}}) {
        SCOPED_TRACE(row.name);
        ControllerFixture f(ControllerFixtureOptions::engineControl(Json{{"groupsHiddenFor", row.hiddenFor}}, true));
        f.addProfile(1, standardProfile());
        ASSERT_TRUE(f.startEngine());
        f.run(SetupControllerExt::_setupConfig(f.ctl()));
        f.run(ProxiesControllerExt::updateGroups(f.ctl()));
        EXPECT_EQ(!f.groups().isEmpty(), row.found);
        EXPECT_TRUE(f.logged(u"updateGroups attempt 2 got 0 groups"_s));
        if (row.found) {
            EXPECT_TRUE(f.logged(u"updateGroups done, groups count: 3"_s));
        } else {
            EXPECT_TRUE(f.logged(u"updateGroups attempt 20 got 0 groups"_s));
            // Together with the line for attempt 20, this pins the limit at exactly twenty.
            EXPECT_FALSE(f.logged(u"updateGroups attempt 21"_s));
            EXPECT_TRUE(f.logged(u"updateGroups error: retry error"_s));
        }
    }
}

}  // namespace
