// The boot road from the first frame against the stand-in gateway and engine
// as real processes: which view it ends in, whether the controller attached,
// how guest trouble, a switched-off guest mode, a revoked device and a
// refused region are met.

#include "boot_fixture.h"

#include "models/preferences.h"
#include "common/desktop/window.h"
#include "controller/app_controller.h"
#include "desktop/desktop_fakes.h"
#include "providers/state_container.h"
#include "state/global_state.h"

#include <QFile>

#include <vector>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using View = BootSequence::HomeView;

namespace {

// Drives the rig's event loop until the task has ended, for up to 60 s instead of waitFor()'s
// default 20 s, as a boot talks to real child processes. False means the limit passed with the
// task still pending, so callers assert on it before they look at the outcome.
bool finished(BootRig &rig, QCoro::Task<> &task) {
    return rig.waitFor([&task] { return task.isReady(); }, 60s);
}

}  // namespace

// A fresh rig has no stored session and the gateway offers no guest one, so the login view is the
// only way on.
TEST(BootSequence, NoSessionAndGuestModeOffEndsAtTheLoginViewWithoutAttach) {
    BootRig rig(nlohmann::json{{"guestMode", false}});
    rig.makeBoot();
    rig.boot->start();
    auto deciding = rig.boot->bootDecision();
    ASSERT_TRUE(finished(rig, deciding));
    EXPECT_EQ(rig.boot->view(), View::Login);
    // The absent start line rules out an attach that began and then failed, which isAttach() alone
    // could not tell apart.
    EXPECT_EQ(rig.count(u"attach._init start"_s), 0);
    EXPECT_FALSE(rig.f.ctl().isAttach());
    // A lower bound, since the window may be shown more than once; what matters is that the login
    // view is not left hidden.
    EXPECT_GE(rig.fakes.screen.windowShown, 1);
    EXPECT_FALSE(rig.f.c().app.authTokenProvider.value().has_value());
}

// Follows a guest from sign-in to the engine. The boot decision can be over before the
// subscription has arrived, so what depends on the fetch is waited for and the rest is checked at
// once.
TEST(BootSequence, GuestModeOnProvisionsAttachesAndAppliesTheSubscription) {
    BootRig rig(nlohmann::json{{"guestMode", true}});
    rig.makeBoot();
    // The start-up's work counts as over only once the bootstrap fetch has
    // brought the subscription: the freed heap is handed back then.
    std::vector<int> subscribedWhenSettled;
    // Connected before start() so that an early signal is not missed. Each emission appends the
    // number of subscription lines logged by then, which records both how often the signal came
    // and what had happened before it.
    QObject::connect(rig.boot.get(), &BootSequence::bootSettled, rig.boot.get(),
                     [&] { subscribedWhenSettled.push_back(rig.count(u"subscription config added/updated"_s)); });
    rig.boot->start();
    auto deciding = rig.boot->bootDecision();
    ASSERT_TRUE(finished(rig, deciding));
    EXPECT_EQ(rig.f.c().app.authTokenProvider.value(), std::optional(u"bm-gqnrkjh"_s));
    EXPECT_TRUE(rig.f.ctl().isAttach());
    EXPECT_EQ(rig.boot->view(), View::Home);
    EXPECT_EQ(rig.count(u"attach._init done"_s), 1);
    // The sealed subscription became the brand-named, current profile and
    // reached the engine.
    ASSERT_TRUE(rig.waitFor([&] { return rig.count(u"subscription config added/updated"_s) == 1; }));
    const auto profiles = rig.f.c().profiles.value();
    // Stops the test here on an empty list, because first() below needs an element.
    ASSERT_EQ(profiles.size(), 1);
    EXPECT_EQ(profiles.first().url, u"gateway://subscription"_s);
    EXPECT_EQ(profiles.first().label, u"Pelko VPN"_s);
    EXPECT_TRUE(profiles.first().subscriptionInfo.has_value());
    EXPECT_EQ(rig.f.c().config.currentProfileIdProvider.value(), std::optional(profiles.first().id));
    ASSERT_TRUE(rig.waitFor([&] { return !rig.f.groups().isEmpty(); }));
    // The engine writes its trace line after it has answered.
    EXPECT_TRUE(rig.waitFor([&] { return !rig.f.traced(u"setupConfig"_s).isEmpty(); }));
    EXPECT_FALSE(rig.f.c().app.bootstrapFailedProvider.value());
    ASSERT_TRUE(rig.waitFor([&] { return !subscribedWhenSettled.empty(); }));
    // One element means one signal, and its value 1 means the subscription was already in. A
    // signal ahead of the fetch would give {0}, a repeated one {1, 1}.
    EXPECT_EQ(subscribedWhenSettled, std::vector<int>{1});
}

// Silent launch is on in both cases and only the way of starting differs, so the setting by itself
// must not hide a window that the user opened by hand.
TEST(BootSequence, ASilentLaunchAtLoginStaysHiddenWhenHomeIsEntered) {
    struct Case {
        const char *name;
        bool autoStart;
        bool visible;
    };
    const Case cases[] = {
        {"started at login", true, false},
        {"started by hand", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BootRig rig(nlohmann::json{{"guestMode", true}});
        fakes::WindowService service;
        Window::Deps windowDeps;
        windowDeps.service = &service;
        Window window(std::move(windowDeps));
        // The way of starting is set here in the controller's global state and again below in the
        // boot's dependencies; the two must agree, or the case would mix two kinds of launch.
        rig.f.global->autoStart = c.autoStart;
        rig.f.c().config.appSettingProvider.update([](AppSettingProps s) {
            s.silentLaunch = true;
            return s;
        });
        // Wired as the program wires them.
        rig.deps.autoStart = c.autoStart;
        rig.fakes.screen.onShow = [&window] { window.show(); };
        rig.deps.attach.showWindow = [&window] { window.show(); };
        rig.deps.attach.hideWindow = [&window] { window.hide(); };
        rig.makeBoot();
        rig.boot->start();
        auto deciding = rig.boot->bootDecision();
        ASSERT_TRUE(finished(rig, deciding));
        // Without this, a window that stayed hidden because the boot never reached Home would pass
        // as a silent launch.
        ASSERT_EQ(rig.boot->view(), View::Home);
        EXPECT_EQ(service.isVisible(), c.visible) << service.calls.join(u", "_s).toStdString();
    }
}

TEST(BootSequence, APreferencesStoreThatIsNotAnObjectIsAskedAboutBeforeAnySignIn) {
    struct Case {
        const char *content;
        bool damaged;
    };
    // "null" and "[]" are valid JSON, so a check that the file merely parses would accept them.
    // "{}" is the counter-case: an empty store is usable and the boot goes on to attach.
    const Case cases[] = {{"null", true}, {"[]", true}, {"{}", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        BootRig rig(nlohmann::json{{"guestMode", true}});
        const QString path = QString::fromStdString((rig.dir.path() / "shared_preferences.json").string());
        {
            // The inner scope closes the file, which flushes the content to disk before
            // Preferences opens the same path.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        auto prefs = std::make_shared<Preferences>(path, nullptr);
        int asked = 0;
        // Starts at -1 so that "never asked" differs from "asked when no guest request had been
        // made", which is 0.
        int guestRequestsWhenAsked = -1;
        int exits = 0;
        auto &a = rig.deps.attach;
        a.preferencesUsable = [prefs] { return prefs->isInit(); };
        // The request count is taken at the moment of the question; a count read after the boot
        // could not show which came first.
        a.confirmClearPreferences = [&]() -> QCoro::Task<bool> {
            ++asked;
            guestRequestsWhenAsked = rig.requestsTo("/guest");
            co_return true;
        };
        a.preferencesPath = path;
        // The exit is only counted and the test process lives on, so the boot itself has to stop
        // short of the attach.
        a.handleExit = [&exits]() -> QCoro::Task<> {
            ++exits;
            co_return;
        };
        rig.makeBoot();
        rig.boot->start();
        auto deciding = rig.boot->bootDecision();
        ASSERT_TRUE(finished(rig, deciding));
        if (c.damaged) {
            EXPECT_EQ(asked, 1);
            EXPECT_EQ(guestRequestsWhenAsked, 0);
            EXPECT_EQ(exits, 1);
            EXPECT_FALSE(QFile::exists(path));  // the user agreed to clear it
            EXPECT_FALSE(rig.f.ctl().isAttach());
        } else {
            EXPECT_EQ(asked, 0);
            EXPECT_EQ(exits, 0);
            EXPECT_TRUE(rig.f.ctl().isAttach());
        }
    }
}

TEST(BootSequence, GuestFailureThenRescueRetriesExactlyOnce) {
    // Guest mode known from before; the gateway's address answers with a page
    // that is not the gateway's until the repair "finds a way".
    BootRig rig(nlohmann::json{{"guestMode", true}, {"addresses", {{{"ip", OpsTest::kOk}, {"mode", "decoy"}}}}});
    // The flag has to come from the store, since the gateway's address cannot give a genuine
    // answer before the repair.
    ASSERT_TRUE(rig.ops->prefs.setBool(u"gw_guest_mode"_s, true));
    // The address is put right before true is returned, so the retry that follows the repair
    // already meets the real gateway.
    rig.repair = [&rig] {
        rig.gw.configure({{"modes", {{OpsTest::kOk, {{"mode", "ok"}}}}}});
        return true;
    };
    rig.makeBoot();
    rig.boot->start();
    auto deciding = rig.boot->bootDecision();
    ASSERT_TRUE(finished(rig, deciding));
    EXPECT_EQ(rig.repairs, 1);
    EXPECT_EQ(rig.count(u"guest mode: provision exception"_s), 1);
    EXPECT_EQ(rig.count(u"guest mode: provision retry after rescue → ok"_s), 1);
    // The refused try and the one retry, then the user information's one
    // refresh of a guest session that has no e-mail; nothing more.
    EXPECT_EQ(rig.requestsTo("/guest"), 3);
    EXPECT_TRUE(rig.f.ctl().isAttach());
}

TEST(BootSequence, StoredGuestSessionEndsWhenGuestModeWasSwitchedOff) {
    BootRig rig(nlohmann::json{{"guestMode", true}});
    // The session is made while the gateway still has guest mode on; the switch-off comes after it
    // and before the boot.
    rig.ops->signInAsGuest();
    rig.gw.configure({{"guestMode", false}});
    rig.makeBoot();
    rig.boot->start();
    auto deciding = rig.boot->bootDecision();
    ASSERT_TRUE(finished(rig, deciding));
    EXPECT_EQ(rig.count(u"guest mode disabled (this session is guest) → logout to login"_s), 1);
    EXPECT_FALSE(rig.ops->client.hasSession());
    EXPECT_EQ(rig.boot->view(), View::Login);
    EXPECT_EQ(rig.count(u"attach._init start"_s), 0);
}

TEST(BootSequence, TwoRevokedAnswersLogOutOnceWithOneNotice) {
    BootRig rig(
        nlohmann::json{{"guestMode", true}, {"answers", {{"/usage", {{"code", 4002}, {"msg", "device revoked"}}}}}});
    rig.ops->signInAsGuest();
    rig.makeBoot();
    rig.boot->start();
    // Gives the provider a value to lose, so that the last check shows a cleared token and not one
    // that was never set.
    rig.f.c().app.authTokenProvider.set(u"bm-gqnrkjh"_s);
    // Both calls are started before either is waited for, so the second refusal can arrive while
    // the first is still being dealt with.
    auto first = rig.ops->client.usage();
    auto second = rig.ops->client.usage();
    ASSERT_TRUE(rig.waitFor([&] { return first.isReady() && second.isReady(); }));
    ASSERT_TRUE(
        rig.waitFor([&] { return !rig.fakes.screen.notices.isEmpty() && rig.count(u"device kicked (4002)"_s) > 0; }));
    // Let a second logout show itself if there were one.
    rig.waitFor([] { return false; }, 500ms);
    // Shows that both calls reached the gateway, so the single logout below comes from two
    // refusals.
    EXPECT_EQ(rig.requestsTo("/usage"), 2);
    EXPECT_EQ(rig.count(u"device kicked (4002): clear session and go to login"_s), 1);
    EXPECT_EQ(rig.fakes.screen.notices, QStringList{u"Signed in on another device. Please log in again."_s});
    EXPECT_FALSE(rig.ops->client.hasSession());
    EXPECT_FALSE(rig.f.c().app.authTokenProvider.value().has_value());
}

TEST(BootSequence, RefusedRegionShowsItsViewAndAttachesOnlyOnceAllowed) {
    // The recheck time of 300 s lies beyond the two 60 s waits of this test, so the later attach
    // comes from the explicit retry and not from a timer.
    const nlohmann::json deny{{"verdict", "deny"}, {"observed_country", "XX"}, {"recheck_after_s", 300}};
    BootRig rig(nlohmann::json{{"guestMode", true}, {"regionAccess", deny}});
    rig.makeBoot();
    rig.boot->start();
    auto deciding = rig.boot->bootDecision();
    ASSERT_TRUE(finished(rig, deciding));
    EXPECT_EQ(rig.boot->view(), View::Region);
    EXPECT_EQ(rig.boot->regionTitle(), u"Service unavailable in this region (XX)"_s);
    EXPECT_EQ(rig.count(u"attach._init start"_s), 0);
    EXPECT_FALSE(rig.f.ctl().isAttach());

    rig.gw.configure({{"regionAccess", {{"verdict", "allow"}, {"recheck_after_s", 300}}}});
    // The checks below do not wait, so the retry's task has to cover the new region check and the
    // whole attach.
    auto retrying = rig.boot->retryRegion();
    ASSERT_TRUE(finished(rig, retrying));
    EXPECT_EQ(rig.count(u"attach._init start"_s), 1);
    EXPECT_TRUE(rig.f.ctl().isAttach());
    EXPECT_EQ(rig.boot->view(), View::Home);
}
