// The diagnostics page over scripted probes: the eight checks strictly in
// order with each one's failure, the subscription left alone without a
// session, the run's stops (a page that went, a probe that never answers),
// fixes and the one-tap repair each ending in a full run, one at a time; and
// the page pictured mid-run and finished (light, dark, Persian right to left).

#include "l10n/app_localizations.h"
#include "l10n/toolkit_localizations.h"
#include "page_rig.h"
#include "render_settle.h"
#include "render_support.h"
#include "support/qt_tree_path.h"
#include "views/diagnostics/diagnostics_probes.h"
#include "views/diagnostics/diagnostics_services.h"
#include "views/diagnostics/system_diagnostics_model.h"
#include "widgets/theme.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

// Runs SystemDiagnosticsModel, first alone and then behind its QML page, against ScriptedProbes,
// whose fields decide every answer. A test sets the fields, starts a run, a fix or the repair, and
// then compares the recorded probe calls and the row states. Holding one probe by name freezes a
// run at a known point, so that the middle of it can be examined; clearing the hold lets it go on.
// The page tests do the same through DiagnosticsPageTest, which also sets theme and language, both
// shared by the whole process, and puts them back.
Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::render::settleUntil;

namespace {

// Answers each probe on a later turn from its fields, records the calls in
// order, and holds the probe named in `hold` until it is cleared.
class ScriptedProbes final : public DiagnosticsProbes {
public:
    QCoro::Task<bool> probeInternet() override { co_return co_await answer(u"net"_s, online); }
    QCoro::Task<bool> checkGateway() override { co_return co_await answer(u"gw"_s, gatewayAnswers); }
    std::optional<DiagnosticsEndpoint> lastControlEndpoint() const override { return endpoint; }
    DiagnosticsCfPick cfPick() const override { return pick; }
    QString listVersion() const override { return version; }
    DiagnosticsSession session() const override { return signedIn; }
    QCoro::Task<bool> fetchSubscription() override { co_return co_await answer(u"sub"_s, subscriptionWorks); }
    CoreStatus coreStatus() const override { return core; }
    qint64 clockOffsetMs() const override { return offsetMs; }
    QCoro::Task<bool> repairConnection() override { co_return co_await answer(u"repair"_s, repairWorks); }
    // The new pick is stamped with the present time, so the run that follows finds it fresh.
    QCoro::Task<> optimizeCloudflare() override {
        co_await answer(u"optimize"_s, true);
        pick = {{u"104.16.1.1"_s}, QDateTime::currentDateTimeUtc()};
    }
    // Throws after the call is recorded and leaves the version as it was. A test can thus see both
    // that the refresh was tried and that its failure did not stop the run after it.
    QCoro::Task<> refreshEndpoints() override {
        co_await answer(u"refresh"_s, true);
        throw std::runtime_error("refresh refused");
    }

    // Records the call before waiting, so a held probe already shows in calls. The value is copied
    // when the call is made: changing a field during the hold affects later calls only. The name
    // is taken by value too, because the coroutine outlives the caller's expression.
    QCoro::Task<bool> answer(QString what, bool value) {
        calls.append(what);
        while (hold == what) co_await QCoro::sleepFor(2ms);
        // Even a probe that is not held gives up its turn once, so the model is always tested
        // against answers that come later and not at once.
        co_await QCoro::sleepFor(0ms);
        co_return value;
    }

    // The defaults make all eight rows ok, so a case changes just the one thing it is about.
    bool online = true;
    bool gatewayAnswers = true;
    std::optional<DiagnosticsEndpoint> endpoint = DiagnosticsEndpoint{u"cdn"_s, u"edge-a.example"_s, u"203.0.113.30"_s};
    DiagnosticsCfPick pick{{u"104.16.1.1"_s, u"172.64.1.1"_s}, QDateTime::currentDateTimeUtc()};
    QString version = u"2026-12-16.3"_s;
    DiagnosticsSession signedIn{true, 4711};
    bool subscriptionWorks = true;
    CoreStatus core = CoreStatus::connected;
    qint64 offsetMs = -3'200;
    bool repairWorks = true;
    QString hold;
    QStringList calls;
};

// Reads the rows in the order of keys(), which is the order the expected lists are written in.
QStringList states(const SystemDiagnosticsModel &page) {
    QStringList out;
    for (const QString &key : SystemDiagnosticsModel::keys()) out.append(diagStateName(page.result(key).state));
    return out;
}

TEST(Diagnostics, TheChecksRunInOrderAndEachFailureShowsInItsRow) {
    struct Case {
        const char *name;
        std::function<void(ScriptedProbes &)> arrange;
        QStringList calls;
        QStringList states;  // net gw cf table login sub core clock
    };
    // Only these three checks go through answer() and are recorded. The other rows read plain
    // getters, so a failure there leaves this list unchanged. Signed out, the list ends after gw
    // because the subscription is not asked for.
    const QStringList probed{u"net"_s, u"gw"_s, u"sub"_s};
    const Case cases[] = {
        {"all well",
         [](ScriptedProbes &) {},
         probed,
         {u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s}},
        {"no internet",
         [](ScriptedProbes &p) { p.online = false; },
         probed,
         {u"fail"_s, u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s}},
        {"gateway out of reach",
         [](ScriptedProbes &p) { p.gatewayAnswers = false; },
         probed,
         {u"ok"_s, u"fail"_s, u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s}},
        {"no CDN pick",
         [](ScriptedProbes &p) { p.pick = {}; },
         probed,
         {u"ok"_s, u"ok"_s, u"warn"_s, u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s}},
        {"the built-in table",
         [](ScriptedProbes &p) { p.version.clear(); },
         probed,
         {u"ok"_s, u"ok"_s, u"ok"_s, u"warn"_s, u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s}},
        {"signed out: no subscription request",
         [](ScriptedProbes &p) { p.signedIn = {}; },
         {u"net"_s, u"gw"_s},
         {u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s, u"warn"_s, u"na"_s, u"ok"_s, u"ok"_s}},
        {"subscription failed",
         [](ScriptedProbes &p) { p.subscriptionWorks = false; },
         probed,
         {u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s, u"fail"_s, u"ok"_s, u"ok"_s}},
        {"engine stopped",
         [](ScriptedProbes &p) { p.core = CoreStatus::disconnected; },
         probed,
         {u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s, u"warn"_s, u"ok"_s}},
        {"clock far off",
         [](ScriptedProbes &p) { p.offsetMs = 90'000; },
         probed,
         {u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s, u"ok"_s, u"fail"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // New probes and a new page for each case, so no state or recorded call carries over.
        ScriptedProbes probes;
        c.arrange(probes);
        SystemDiagnosticsModel page(probes);
        QCoro::waitFor(page.runAll());
        EXPECT_EQ(probes.calls, c.calls);
        EXPECT_EQ(states(page), c.states);
        EXPECT_FALSE(page.running());
    }
}

// Each awaited check starts only after the one before has its result, and a
// new run puts every row back to checking first.
TEST(Diagnostics, ARunResetsEveryRowAndWaitsForEachCheckInTurn) {
    ScriptedProbes probes;
    SystemDiagnosticsModel page(probes);
    QCoro::waitFor(page.runAll());
    // The first run left every row ok; from here only the second run's calls are recorded.
    probes.calls.clear();
    probes.hold = u"gw"_s;
    auto run = page.runAll();
    // Two calls mean that net has its answer and gw has been asked and is being held.
    ASSERT_TRUE(settleUntil([&] { return probes.calls.size() == 2; }));
    EXPECT_EQ(probes.calls, (QStringList{u"net"_s, u"gw"_s}));
    // net is ok again from this run, while the other seven have lost the ok of the run before,
    // including those not yet reached.
    EXPECT_EQ(states(page), (QStringList{u"ok"_s, u"checking"_s, u"checking"_s, u"checking"_s, u"checking"_s,
                                         u"checking"_s, u"checking"_s, u"checking"_s}));
    EXPECT_TRUE(page.running());
    // A second run meanwhile is ignored.
    QCoro::waitFor(page.runAll());
    // The ignored run returned although gw is still held, and it asked no probe: a run that joined
    // the first would have blocked the wait above.
    EXPECT_EQ(probes.calls.size(), 2);
    probes.hold.clear();
    QCoro::waitFor(std::move(run));
    EXPECT_EQ(probes.calls, (QStringList{u"net"_s, u"gw"_s, u"sub"_s}));
}

TEST(Diagnostics, APageThatWentStopsAtTheNextCheck) {
    ScriptedProbes probes;
    probes.hold = u"gw"_s;
    auto page = std::make_unique<SystemDiagnosticsModel>(probes);
    auto run = page->runAll();
    ASSERT_TRUE(settleUntil([&] { return probes.calls.size() == 2; }));
    // The page goes while its run is suspended inside the gateway probe. The probes are declared
    // before it and outlive it, so the held call can still finish.
    page.reset();
    probes.hold.clear();
    // The task must come to an end by itself after the page is gone, without asking for the
    // subscription.
    QCoro::waitFor(std::move(run));
    EXPECT_EQ(probes.calls, (QStringList{u"net"_s, u"gw"_s}));
}

TEST(Diagnostics, AProbeThatNeverAnswersFailsAtItsOwnLimit) {
    ScriptedProbes probes;
    probes.hold = u"gw"_s;
    DiagnosticsLimits limits;
    // Only the gateway's limit is cut to 50 ms; the other checks keep their defaults. The held
    // probe would otherwise never answer, and the run has to go on to sub after giving up on it.
    limits.gateway = 50ms;
    SystemDiagnosticsModel page(probes, limits);
    QCoro::waitFor(page.runAll());
    EXPECT_EQ(page.result(u"gw"_s).state, DiagState::fail);
    EXPECT_EQ(page.result(u"sub"_s).state, DiagState::ok);
    EXPECT_FALSE(page.running());
    probes.hold.clear();
}

// A fix runs its repair once, whatever is pressed meanwhile, and then the
// whole run again; a refresh that fails is ignored.
TEST(Diagnostics, FixesRunOnceAndEndInAFullRun) {
    ScriptedProbes probes;
    probes.gatewayAnswers = false;
    probes.version.clear();
    SystemDiagnosticsModel page(probes);
    QCoro::waitFor(page.runAll());
    ASSERT_EQ(page.result(u"gw"_s).fix, DiagFix::reconnect);
    probes.calls.clear();
    probes.hold = u"repair"_s;
    // Changed while the repair is held, so the run after it finds a gateway that answers and the
    // row turns from fail to ok.
    probes.gatewayAnswers = true;
    auto fix = page.runFix(u"gw"_s);
    EXPECT_TRUE(page.fixing());
    // This wait and the three after it return while the repair is still held, which shows that a
    // second fix, another row's fix, the repair and a plain run are all turned away. The recorded
    // calls confirm it: one repair and one run.
    QCoro::waitFor(page.runFix(u"gw"_s));
    QCoro::waitFor(page.runFix(u"table"_s));
    QCoro::waitFor(page.runRepair());
    QCoro::waitFor(page.runAll());
    probes.hold.clear();
    QCoro::waitFor(std::move(fix));
    EXPECT_EQ(probes.calls, (QStringList{u"repair"_s, u"net"_s, u"gw"_s, u"sub"_s}));
    EXPECT_EQ(page.result(u"gw"_s).state, DiagState::ok);
    EXPECT_FALSE(page.fixing());

    probes.calls.clear();
    QCoro::waitFor(page.runFix(u"table"_s));
    EXPECT_EQ(probes.calls, (QStringList{u"refresh"_s, u"net"_s, u"gw"_s, u"sub"_s}));
    // The refresh threw, yet the full run followed; the version is still blank, so the row warns
    // as before.
    EXPECT_EQ(page.result(u"table"_s).state, DiagState::warn);

    // A row without a fix starts nothing.
    probes.calls.clear();
    QCoro::waitFor(page.runFix(u"login"_s));
    EXPECT_TRUE(probes.calls.isEmpty());
}

TEST(Diagnostics, TheRepairSaysHowItWentThenRunsEverything) {
    for (const bool works : {true, false}) {
        SCOPED_TRACE(works);
        ScriptedProbes probes;
        probes.repairWorks = works;
        SystemDiagnosticsModel page(probes);
        // Connected before the repair starts, so that its one signal is caught. The first argument
        // is the outcome and the second the text for the user.
        QSignalSpy finished(&page, &SystemDiagnosticsModel::repairFinished);
        QCoro::waitFor(page.runRepair());
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).toBool(), works);
        EXPECT_EQ(finished.at(0).at(1).toString(),
                  works ? u"Connection restored"_s : u"Still cannot connect. Try later or open Diagnostics."_s);
        // A failed repair is followed by the same full run as a successful one.
        EXPECT_EQ(probes.calls, (QStringList{u"repair"_s, u"net"_s, u"gw"_s, u"sub"_s}));
        EXPECT_FALSE(page.repairing());
    }
}

class DiagnosticsPageTest : public ::testing::Test, public pelko::testing::PageRig {
protected:
    DiagnosticsPageTest()
        : PageRig({pelko::testing::qTreePath(PELKO_DIAGNOSTICS_REFERENCE),
                   pelko::testing::qTreePath(PELKO_DIAGNOSTICS_ARTIFACTS)}) {}
    // The view belongs to the base class and would outlive probes and services, which the page
    // uses, so it is taken down here first. Theme and language go back to light and English for
    // the tests that follow in the same process.
    ~DiagnosticsPageTest() override {
        probes.hold.clear();
        view.reset();
        Theme::instance().setDark(false);
        language(u"en"_s);
    }
    // Loads the app's texts and the toolkit's together, so the two cannot differ in language. A
    // fatal assertion here leaves only this function, not the test that called it.
    static void language(const QString &setting) {
        const auto locale = Locale::fromSettingText(setting);
        ASSERT_TRUE(locale);
        AppLocalizations::load(*locale);
        ToolkitLocalizations::load(*locale);
    }
    void show() {
        // The scene gets a pointer to services, which therefore has to live as long as the view.
        ASSERT_TRUE(showScene({.path = pelko::testing::qTreePath(PELKO_DIAGNOSTICS_SCENE),
                               .properties = {{u"services"_s, QVariant::fromValue(&services)}},
                               .rootFollowsWindow = false}));
        ASSERT_TRUE(settleUntil([this] { return item("diagRecheck") != nullptr; }));
    }
    // An enabled button alone could also mean that the run has not begun, so the subscription must
    // have been asked for as well. This works only while signed in, and calls must be cleared
    // before a new run is awaited; otherwise the old entry satisfies it.
    bool finished() const {
        return item("diagRecheck") && item("diagRecheck")->isEnabled() && probes.calls.contains(u"sub"_s);
    }

    ScriptedProbes probes;
    DiagnosticsServices services{probes};
};

// While a run is under way the fixes are hidden and both buttons wait; a
// fix's press runs it and the page checks everything again.
TEST_F(DiagnosticsPageTest, FixesWaitForTheRunAndEndInANewRun) {
    probes.gatewayAnswers = false;
    // Stopping at sub leaves the gateway row already failed, so a missing fix button is due to the
    // run and not to a missing failure.
    probes.hold = u"sub"_s;
    show();
    ASSERT_TRUE(settleUntil([this] { return probes.calls.contains(u"sub"_s); }));
    EXPECT_EQ(item("diagFix_gw"), nullptr);
    EXPECT_FALSE(item("diagRecheck")->isEnabled());
    EXPECT_FALSE(item("diagRepair")->isEnabled());
    probes.hold.clear();
    ASSERT_TRUE(settleUntil([this] { return finished() && item("diagFix_gw") != nullptr; }));
    EXPECT_TRUE(item("diagRepair")->isEnabled());
    // Cleared so that finished() waits for the subscription call of the new run.
    probes.calls.clear();
    probes.gatewayAnswers = true;
    QMetaObject::invokeMethod(item("diagFix_gw"), "clicked");
    // The button has to go as well, since the gateway answers this time and its row no longer
    // offers a fix.
    ASSERT_TRUE(settleUntil([this] { return finished() && item("diagFix_gw") == nullptr; }));
    EXPECT_EQ(probes.calls, (QStringList{u"repair"_s, u"net"_s, u"gw"_s, u"sub"_s}));
}

TEST_F(DiagnosticsPageTest, Pictures) {
    const std::pair<const char *, QString> cases[] = {{"light", u"en"_s}, {"dark", u"en"_s}, {"fa", u"fa"_s}};
    for (const auto &[name, setting] : cases) {
        SCOPED_TRACE(name);
        const QString suffix = QString::fromLatin1(name);
        Theme::instance().setDark(suffix == u"dark"_s);
        language(setting);
        // Mid-run: the gateway still checking, everything after it waiting.
        probes.calls.clear();
        probes.hold = u"gw"_s;
        // A blank version and a failing subscription put a warning and a failure beside the ok
        // rows in the finished picture.
        probes.version.clear();
        probes.subscriptionWorks = false;
        probes.offsetMs = -3'200;
        show();
        // Waits until the gateway is held, so the running picture shows the same stage of the run
        // each time.
        ASSERT_TRUE(settleUntil([this] { return probes.calls.contains(u"gw"_s); }));
        // The rings start turning anew, so they stand alike in every run.
        view->rootObject()->setVisible(false);
        view->rootObject()->setVisible(true);
        // A fixed advance after the restart puts the rings at the same angle for every picture.
        pelko::testing::render::advance(400);
        picture(u"diagnostics_running_"_s + suffix);
        probes.hold.clear();
        ASSERT_TRUE(settleUntil([this] { return finished(); }));
        picture(u"diagnostics_finished_"_s + suffix);
    }
}

}  // namespace
