/*
 * Runs the connection repair sequence against scripted actions and checks the overall result, the
 * status kept for each step and the order of calls. A Script says how each recovery path ends, and
 * Fakes turns it into the RepairActions that repairConnection awaits. Each awaited action adds its
 * name to one shared list before it returns or throws, so a step that failed can be told from one
 * that was passed over without a call. Further tests cover the progress listener, absent actions
 * and a real TCP probe over loopback.
 */
#include "common/antiblock/connection_repair.h"

#include <QHostAddress>
#include <QTcpServer>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using S = RepairStepStatus;

namespace {

// Scripted recovery paths; an empty optional throws, as a failing step may.
struct Script {
    std::optional<RepairCdnPick> pick{};
    std::optional<bool> refresh{};
    // A plain bool, because it answers whether a rescue source exists. When it is false the rescue
    // step is skipped and the value in `rescue` is never read.
    bool hasRescue = false;
    std::optional<bool> rescue{};
    std::optional<bool> manifest{};
    std::optional<bool> fallback{};
};

// Must outlive the tasks made from its actions, because their lambdas hold `this` in order to
// write to `calls`.
struct Fakes {
    RepairActions actions(const Script &s) {
        RepairActions a;
        // The script is captured by value, so callers may pass a temporary. The closure itself has
        // to stay alive while its coroutine runs, since the coroutine body reaches its captures
        // through the closure object.
        a.pickCdn = [this, s]() -> QCoro::Task<RepairCdnPick> {
            // Logged before the throw, so a step that fails by exception still shows in the call
            // order.
            calls.push_back("pick");
            // The co_return below makes the body a coroutine, so this exception surfaces where the
            // task is awaited and not where the action is invoked.
            if (!s.pick) throw std::runtime_error("probe socket error");
            co_return *s.pick;
        };
        a.refreshEndpoints = [this, s]() -> QCoro::Task<bool> {
            calls.push_back("refresh");
            if (!s.refresh) throw std::runtime_error("unreachable");
            co_return *s.refresh;
        };
        // Not logged, as it is a question and not a step; the expected call lists hold the awaited
        // actions alone.
        a.hasRescueSource = [s] { return s.hasRescue; };
        a.autoRescue = [this, s]() -> QCoro::Task<bool> {
            calls.push_back("rescue");
            if (!s.rescue) throw std::runtime_error("rescue");
            co_return *s.rescue;
        };
        a.rescueViaManifest = [this, s]() -> QCoro::Task<bool> {
            calls.push_back("manifest");
            if (!s.manifest) throw std::runtime_error("manifest");
            co_return *s.manifest;
        };
        a.runFallback = [this, s]() -> QCoro::Task<bool> {
            calls.push_back("fallback");
            if (!s.fallback) throw std::runtime_error("tiers");
            co_return *s.fallback;
        };
        return a;
    }
    std::vector<std::string> calls;
};

// The cases pin down both halves of a pick: {4, false} is a failed step despite its four entries,
// {3, true} is ok, and {0, true}, used further down, is failed again.
const RepairCdnPick kSeedsOnly{4, false};
const RepairCdnPick kMeasured{3, true};

}  // namespace

TEST(ConnectionRepair, StepsRunInOrderAndDecideTheResult) {
    struct Case {
        const char *name;
        Script script;
        bool repaired;
        // In the order pick, refresh, rescue, manifest, fallback. A step is skipped when an
        // earlier one made it needless or, for rescue, when there is no source.
        std::array<S, kRepairStepCount> steps;
        std::vector<std::string> calls;
    };
    // A measured pick counts as a repair but does not stop refresh or manifest; it only spares the
    // fallback. A working refresh ends the run at once. After a successful rescue, refresh is
    // called a second time, and its scripted failure there does not undo the repair or change the
    // status of the rescue step.
    const Case cases[] = {
        {"no network: seeds stood in, everything else failed",
         {.pick = kSeedsOnly, .refresh = false, .rescue = false, .manifest = false, .fallback = false},
         false,
         {S::failed, S::failed, S::skipped, S::failed, S::failed},
         {"pick", "refresh", "manifest", "fallback"}},
        {"a measured pick alone counts",
         {.pick = kMeasured, .refresh = false, .rescue = false, .manifest = false, .fallback = false},
         true,
         {S::ok, S::failed, S::skipped, S::failed, S::skipped},
         {"pick", "refresh", "manifest"}},
        {"pick throws, refresh works",
         {.refresh = true, .hasRescue = true, .rescue = true, .manifest = true, .fallback = true},
         true,
         {S::failed, S::ok, S::skipped, S::skipped, S::skipped},
         {"pick", "refresh"}},
        {"rescue source installs a bundle and the table is refreshed again",
         {.pick = kSeedsOnly,
          .refresh = false,
          .hasRescue = true,
          .rescue = true,
          .manifest = false,
          .fallback = false},
         true,
         {S::failed, S::failed, S::ok, S::skipped, S::skipped},
         {"pick", "refresh", "rescue", "refresh"}},
        {"rescue fails, the manifest works",
         {.pick = kSeedsOnly,
          .refresh = false,
          .hasRescue = true,
          .rescue = false,
          .manifest = true,
          .fallback = false},
         true,
         {S::failed, S::failed, S::failed, S::ok, S::skipped},
         {"pick", "refresh", "rescue", "manifest"}},
        {"only the fallback tiers work",
         {.pick = kSeedsOnly, .hasRescue = true, .fallback = true},
         true,
         {S::failed, S::failed, S::failed, S::failed, S::ok},
         {"pick", "refresh", "rescue", "manifest", "fallback"}},
        {"every step throws",
         {.hasRescue = true},
         false,
         {S::failed, S::failed, S::failed, S::failed, S::failed},
         {"pick", "refresh", "rescue", "manifest", "fallback"}},
        {"nothing stored by the pick",
         {.pick = RepairCdnPick{0, true}, .refresh = false, .rescue = false, .manifest = false, .fallback = false},
         false,
         {S::failed, S::failed, S::skipped, S::failed, S::failed},
         {"pick", "refresh", "manifest", "fallback"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        Fakes f;
        // waitFor spins an event loop until the task ends. The temporary RepairActions lives until
        // the end of this full expression, so its closures outlast the coroutines that use them.
        const auto r = QCoro::waitFor(repairConnection(f.actions(k.script)));
        EXPECT_EQ(r.repaired, k.repaired);
        EXPECT_EQ(r.steps, k.steps);
        EXPECT_EQ(f.calls, k.calls);
    }
}

TEST(ConnectionRepair, ReportsEveryStepAsItStartsAndEnds) {
    Fakes f;
    std::vector<std::string> events;
    const auto r = QCoro::waitFor(repairConnection(f.actions({.pick = kSeedsOnly,
                                                              .refresh = false,
                                                              .hasRescue = true,
                                                              .rescue = false,
                                                              .manifest = false,
                                                              .fallback = true}),
                                                   [&](RepairStep step, RepairStepStatus status) {
                                                       events.push_back(repairStepName(step).toStdString() + ":" +
                                                                        repairStepStatusName(status).toStdString());
                                                       // Thrown for both refresh events, after each was
                                                       // recorded. The expected list still goes on to
                                                       // rescue, manifest and fallback, so an exception
                                                       // from a listener must neither stop the repair nor
                                                       // alter a status.
                                                       if (step == RepairStep::refresh)
                                                           throw std::runtime_error("a failing listener");
                                                   }));
    EXPECT_TRUE(r.repaired);
    EXPECT_EQ(events, (std::vector<std::string>{"cdnPick:running", "cdnPick:failed", "refresh:running",
                                                "refresh:failed", "rescue:running", "rescue:failed", "manifest:running",
                                                "manifest:failed", "fallback:running", "fallback:ok"}));
}

TEST(ConnectionRepair, MissingActionsAreFailedSteps) {
    // No action is set at all. The missing rescue question is treated like the answer false and
    // gives skipped, the other four steps are failed, and no exception may leave repairConnection.
    const auto r = QCoro::waitFor(repairConnection(RepairActions{}));
    EXPECT_FALSE(r.repaired);
    EXPECT_EQ(r.steps, (std::array<S, kRepairStepCount>{S::failed, S::failed, S::skipped, S::failed, S::failed}));
}

TEST(ConnectionRepair, ProbeInternetConnectsOrGivesUp) {
    QTcpServer listening;
    // Port 0 lets the system choose a free port, which avoids clashes with other listeners on the
    // machine.
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost, 0));
    EXPECT_TRUE(QCoro::waitFor(probeInternet(u"127.0.0.1"_s, listening.serverPort(), 3s)));
    // Read before closing, because serverPort returns 0 once the server no longer listens.
    const quint16 closedPort = listening.serverPort();
    listening.close();
    EXPECT_FALSE(QCoro::waitFor(probeInternet(u"127.0.0.1"_s, closedPort, 300ms)));
    // Unusable host text has to end in false as well, not in an exception.
    EXPECT_FALSE(QCoro::waitFor(probeInternet(u"not an address"_s, 443, 3s)));
}
