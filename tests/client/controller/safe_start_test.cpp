// Starts of the proxy through the controller against the stand-in engine: the
// gate's refusals, the transaction's outcomes with their "[safe-start] "
// lines, the engine link restarted when it is gone, the mixed-port gate, how
// a user's press shows in the connect flow, and a stop that supersedes a
// running start.

#include "connect_flow_double.h"
#include "controller/start_controller_ext.h"
#include "controller_fixture.h"
#include "support/free_port.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Runs safeStart against a fixture brought into a chosen state and checks that its result, the
// log, the connect flow's calls and the controller's own state agree. Each table row names a
// Setup, which decides the options before the fixture is built and the profile and engine
// afterwards. The second test holds one start open at the mixed-port wait, sees a second press
// refused, then stops the first through updateStatus and checks that automatic triggers are
// refused from then on. In both tests the connect flow double is declared before the fixture that
// points to it, so it outlives the fixture.
enum class Setup { exiting, emptyProfile, engineDown, portNeverListens };

struct Row {
    const char *name;
    Setup setup;
    StartOutcome outcome;
    QStringList lines;  // logged, in this order
    QStringList flow;   // what the connect flow saw
};

// The system proxy setting decides whether the mixed-port gate runs: with it off, the start logs
// that the gate was skipped.
void configure(ControllerFixture &f, int mixedPort, bool systemProxy) {
    f.c().config.patchClashConfigProvider.update([mixedPort](ClashConfig p) {
        p.mixedPort = mixedPort;
        return p;
    });
    f.c().config.networkSettingProvider.update([systemProxy](NetworkProps n) {
        n.systemProxy = systemProxy;
        return n;
    });
}

// Each part uses up the line it matched, and lines between matches are allowed. For the log a, b,
// c the parts a, c match; the parts c, a do not, because the search has reached the end after c.
// No parts at all give true.
bool inOrder(const QStringList &log, const QStringList &parts) {
    qsizetype at = 0;
    for (const QString &part : parts) {
        while (at < log.size() && !log[at].contains(part)) ++at;
        if (at == log.size()) return false;
        ++at;
    }
    return true;
}

TEST(SafeStart, OutcomesLinesAndTheConnectFlowThroughTheController) {
    const QString begin = u"[safe-start] begin: trigger=manual [+"_s;
    const QStringList flowBegun{u"begin enhanced=false user=true"_s};
    const Row rows[] = {
        {"exiting",
         Setup::exiting,
         StartOutcome::refusedExiting,
         {u"[safe-start] manual: refused, app is exiting"_s},
         {}},
        {"empty profile file",
         Setup::emptyProfile,
         StartOutcome::deferredNoProfile,
         {begin, u"[safe-start] core: core connected [+"_s, u"[safe-start] done: deferredNoProfile: "_s},
         flowBegun + QStringList{u"idle"_s}},
        {"engine link gone, system proxy off",
         Setup::engineDown,
         StartOutcome::started,
         {begin, u"[safe-start] core not connected, restarting it"_s, u"[safe-start] core: core connected"_s,
          u"[safe-start] mixedPort: system proxy disabled, port gate skipped"_s,
          u"[safe-start] done: started: ready [+"_s},
         flowBegun},
        {"mixed port never listens",
         Setup::portNeverListens,
         StartOutcome::failedMixedPort,
         {begin, u"[safe-start] coreListener: core listeners started"_s,
          u"[safe-start] mixedPort: NOT listening after"_s, u"[safe-start] done: failedMixedPort: "_s},
         flowBegun + QStringList{u"step 1 core fail"_s, u"finish 1"_s, u"idle"_s}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RecordingConnectFlow flow;
        ControllerFixtureOptions options;
        options.connectFlow = &flow;
        options.fakeClock = row.setup == Setup::portNeverListens;  // a 12 s wait
        if (row.setup == Setup::portNeverListens) options.control = Json{{"listener", "never"}};
        ControllerFixture f(options);
        // Only the row whose port never listens turns the system proxy on, so only there does the
        // port gate have to wait.
        configure(f, pelko::testing::freeLoopbackPort(), row.setup == Setup::portNeverListens);
        (void)f.addProfile(1, row.setup == Setup::emptyProfile ? std::string() : standardProfile());
        if (row.setup == Setup::exiting) f.global->exiting = true;
        // With the engine link gone, safeStart has to bring the engine up itself; an exiting app
        // is refused before the engine is needed.
        if (row.setup != Setup::exiting && row.setup != Setup::engineDown) {
            ASSERT_TRUE(f.startEngine());
        }

        const StartOutcome outcome =
            f.run(SafeStartControllerExt::safeStart(f.ctl(), StartTrigger::manual), std::chrono::seconds(60));

        EXPECT_EQ(outcome, row.outcome) << f.logLines().join(u'\n').toStdString();
        EXPECT_TRUE(inOrder(f.logLines(), row.lines)) << f.logLines().join(u'\n').toStdString();
        EXPECT_EQ(flow.calls, row.flow);
        EXPECT_FALSE(flow.pendingClick());
        EXPECT_FALSE(f.c().app.startTransactionProvider.value());
        EXPECT_EQ(f.ctl().isStart(), outcome == StartOutcome::started);
        // Listeners are stopped only where a start had brought them up and then failed; a refused
        // or deferred start never had any, and a successful one keeps them.
        EXPECT_EQ(f.traced(u"stopListener"_s).isEmpty(), outcome != StartOutcome::failedMixedPort);
    }
}

TEST(SafeStart, AStopSupersedesARunningStartAndAutomaticStartsStayBlocked) {
    RecordingConnectFlow flow;
    ControllerFixtureOptions options;
    options.connectFlow = &flow;
    // With the system proxy on and no listener, the start stays in its port wait, which leaves
    // time for the second press and the stop.
    options.control = Json{{"listener", "never"}};
    ControllerFixture f(options);
    configure(f, pelko::testing::freeLoopbackPort(), true);
    (void)f.addProfile(1, standardProfile());
    ASSERT_TRUE(f.startEngine());

    QCoro::Task<StartOutcome> first = SafeStartControllerExt::safeStart(f.ctl(), StartTrigger::manual);
    // Waits until the listeners are up, so that the stop comes with something to undo.
    ASSERT_TRUE(f.drive([&f] { return f.logged(u"[safe-start] coreListener: core listeners started"_s); }));
    EXPECT_TRUE(f.c().app.startTransactionProvider.value());

    // A second press while it runs: refused by the gate, no second flow.
    EXPECT_EQ(f.run(SafeStartControllerExt::safeStart(f.ctl(), StartTrigger::manual)), StartOutcome::alreadyInFlight);
    EXPECT_EQ(flow.calls, QStringList{u"begin enhanced=false user=true"_s});

    f.run(SetupControllerExt::updateStatus(f.ctl(), false));
    // The stopped start still ends by itself, as refusedStale and not as failedMixedPort, although
    // its port never listened.
    EXPECT_EQ(f.run(std::move(first)), StartOutcome::refusedStale);
    EXPECT_TRUE(inOrder(f.logLines(), {u"updateStatus called: isStart=false, trigger=manual"_s,
                                       u"[safe-start] epoch → 1 (stop requested (trigger=manual), automatic blocked)"_s,
                                       u"cancelled after "_s, u"[safe-start] done: refusedStale: epoch superseded"_s}))
        << f.logLines().join(u'\n').toStdString();
    EXPECT_FALSE(f.traced(u"stopListener"_s).isEmpty());
    EXPECT_FALSE(f.ctl().isStart());
    EXPECT_FALSE(f.c().app.runTimeProvider.value().has_value());

    // Only the user may start again in this process.
    EXPECT_EQ(f.run(SafeStartControllerExt::safeStart(f.ctl(), StartTrigger::boot)),
              StartOutcome::refusedEpochConsumed);
    EXPECT_EQ(f.run(SafeStartControllerExt::safeStart(f.ctl(), StartTrigger::network)),
              StartOutcome::refusedEpochConsumed);
}

}  // namespace
