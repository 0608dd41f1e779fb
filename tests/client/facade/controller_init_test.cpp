// Initialisation, set-up and shutdown through the facade: the data files are
// seeded before the engine hears of the home folder, the scheduler hooks run
// in their places, and each of the three marks earlier captures stale.

#include "common/app_path.h"
#include "facade_fixture.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Plays the engine by hand: FacadeFixture hands over each request and sends the reply a test
// chooses, so the state between request and reply can be examined. The tests follow seeded files,
// the order of the hooks recorded in Hooks, and captures of selectionEpoch. A capture is a
// callable that says whether it is still current; init, setupConfig and shutdown each make earlier
// ones stale.
QString qi(const char *s) { return QString::fromUtf8(s); }

struct Hooks {
    QStringList calls;
    // The hooks capture this, so the object must not be moved or copied after install: they would
    // go on writing to the first one.
    void install(CoreController &c) {
        c.onCoreInvalidate = [this] { calls << qi("invalidate"); };
        c.onCoreReady = [this] { calls << qi("ready"); };
    }
};

TEST(ControllerInit, SeedsThenInitialisesAndRunsBothHooks) {
    FacadeFixture f;
    ASSERT_TRUE(f.attach());
    Hooks hooks;
    hooks.install(*f.controller);
    const QString home = AppPath::instance().homeDirPath();

    const auto idle = f.controller->selectionEpoch.capture();
    auto init = f.controller->init(7);
    // init has run as far as its request without being awaited and now stands still until answer,
    // which lets the checks below see the middle of it.
    const Json r = f.nextRequest();
    ASSERT_EQ(r["method"], "initClash");
    // The data field holds JSON as text inside the outer JSON, so it needs a parse of its own.
    EXPECT_EQ(Json::parse(r["data"].get<std::string>()), Json({{"home-dir", home.toStdString()}, {"version", 7}}));
    for (const char *name : {"GEOIP.metadb", "GEOIP.dat", "GEOSITE.dat", "ASN.mmdb", "ruleset/refilter_domains.list",
                             "ruleset/refilter_ipsum.list"})
        EXPECT_TRUE(QFile::exists(home + u'/' + qi(name))) << name << " must be in place before initClash";
    EXPECT_FALSE(idle());
    // Taken while the replacement is still open, this capture must not turn current when init
    // succeeds; only one taken afterwards is.
    const auto during = f.controller->selectionEpoch.capture();
    EXPECT_EQ(hooks.calls, QStringList{qi("invalidate")});

    f.answer(r, true);
    EXPECT_TRUE(take(init));
    EXPECT_EQ(hooks.calls, (QStringList{qi("invalidate"), qi("ready")}));
    EXPECT_FALSE(during()) << "captured during init: never current";
    EXPECT_TRUE(f.controller->selectionEpoch.capture()());
}

TEST(ControllerInit, RefusedInitialisationSkipsTheReadyHook) {
    FacadeFixture f;
    ASSERT_TRUE(f.attach());
    Hooks hooks;
    hooks.install(*f.controller);
    auto init = f.controller->init(1);
    f.answer(f.nextRequest(), false);
    EXPECT_FALSE(take(init));
    EXPECT_EQ(hooks.calls, QStringList{qi("invalidate")});
    // A refused init must close its replacement too; left pending, it would keep later captures
    // from being current.
    EXPECT_EQ(f.controller->selectionEpoch.pending(), 0);
}

TEST(ControllerInit, MissingGeodataEndsTheClientWithAFailureCodeAndNeverReachesTheEngine) {
    pelko::testing::TempDir noAssets;
    std::optional<int> exitCode;
    CoreControllerOptions o;
    o.assetRoot = QString::fromStdString(noAssets.path().string());
    // Records the code instead of ending the process, so the test can go on and look at what
    // followed.
    o.onFatal = [&](int code) { exitCode = code; };
    FacadeFixture f(o);
    ASSERT_TRUE(f.attach());

    auto init = f.controller->init(1);
    EXPECT_FALSE(take(init));
    ASSERT_TRUE(exitCode);
    EXPECT_NE(*exitCode, 0) << "a failed start must not look like a clean exit";
    EXPECT_TRUE(f.logged(qi("initGeo seed failed")));
    // Nothing is expected, so this waits out its 200 ms and gets a null value.
    EXPECT_TRUE(f.nextRequest(200ms).is_null()) << "initClash must not be sent";
    EXPECT_EQ(f.controller->selectionEpoch.pending(), 0);
}

TEST(ControllerInit, MissingRuleListIsOnlyAWarning) {
    pelko::testing::TempDir geoOnly;
    // All four geodata files are present and no rule list is, which separates the fatal kind from
    // the tolerated one.
    for (const char *name : {"GEOIP.metadb", "GEOIP.dat", "GEOSITE.dat", "ASN.mmdb"})
        (void)geoOnly.write(std::string("assets/data/") + name, "x");
    CoreControllerOptions o;
    o.assetRoot = QString::fromStdString(geoOnly.path().string());
    o.onFatal = [](int) { ADD_FAILURE() << "rule lists are not fatal"; };
    FacadeFixture f(o);
    ASSERT_TRUE(f.attach());
    // One rule list is already there and stays.
    const QString ruleset = AppPath::instance().homeDirPath() + qi("/ruleset");
    QDir().mkpath(ruleset);
    // This list has no bundled source but exists already, so its text must survive the seeding.
    // The other list exists nowhere, and init must still go through with just a logged failure.
    QFile mine(ruleset + qi("/refilter_domains.list"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("mine\n");
    mine.close();

    auto init = f.controller->init(1);
    const Json r = f.nextRequest();
    EXPECT_EQ(r["method"], "initClash");
    f.answer(r, true);
    EXPECT_TRUE(take(init));
    EXPECT_TRUE(f.logged(qi("initRuleset seed failed: ")));
    QFile again(ruleset + qi("/refilter_domains.list"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("mine\n"));
}

TEST(ControllerInit, SetupAndShutdownAreReplacementsAndShutdownInvalidates) {
    FacadeFixture f;
    ASSERT_TRUE(f.attach());
    Hooks hooks;
    hooks.install(*f.controller);

    const auto beforeSetup = f.controller->selectionEpoch.capture();
    auto setup = f.controller->setupConfig(SetupParams{{{qi("Main"), qi("A")}}, qi("http://t/")});
    const Json r = f.nextRequest();
    EXPECT_EQ(Json::parse(r["data"].get<std::string>()),
              Json::parse(R"({"selected-map":{"Main":"A"},"test-url":"http://t/"})"));
    f.answer(r, "proxy group X: proxy Y not found");
    // The engine's message comes back unchanged as the result of the set-up.
    EXPECT_EQ(take(setup), qi("proxy group X: proxy Y not found"));
    // The capture is stale although the set-up reported an error: the attempt itself counts as a
    // replacement.
    EXPECT_FALSE(beforeSetup());
    EXPECT_TRUE(hooks.calls.isEmpty()) << "a set-up does not invalidate the scheduler";

    const auto beforeShutdown = f.controller->selectionEpoch.capture();
    auto down = f.controller->shutdown(false);
    // No reply is given here, so shutdown has to finish without the test answering a request.
    take(down);
    EXPECT_EQ(hooks.calls, QStringList{qi("invalidate")});
    EXPECT_FALSE(beforeShutdown());
    EXPECT_FALSE(f.controller->isCompleted());
    EXPECT_TRUE(f.engine.waitForClose());
}

}  // namespace
