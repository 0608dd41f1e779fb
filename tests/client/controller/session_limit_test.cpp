// The server's connection-session limit on a fake clock: a stop that takes and
// the heartbeat a second later, a stop that does not take (or fails) and its
// retry every 30 s, and which replies change the held policy. Also the two hints that a
// connected proxy can raise.

#include "controller/connection_check_controller_ext.h"
#include "controller_fixture.h"
#include "manager/heartbeat/session_limit.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Checks how the server's session limit is enforced on a clock moved by hand, and then when the
// two connection hints appear. Limited joins a SessionLimit to the fixture with callbacks that
// count; policies enter through ingestSessionPolicy, advancing the clock fires the timer, and the
// stop callback decides the outcome by clearing the run time or not. Stops are coroutines, so the
// tests spin the event loop after an advance before they judge. The limit is passed to reply as
// Json so that a string can stand where a number belongs. The hint tests feed probe results and
// traffic straight to the controller functions.
Json reply(bool enabled, bool exempt, Json maxSeconds) {
    return Json{{"session_policy", {{"v", 1}, {"enabled", enabled}, {"exempt", exempt}, {"max_seconds", maxSeconds}}}};
}

// The three outcomes of a stop: the run time is cleared, the call returns with the client still
// connected, or the call throws.
enum class Stop { takes, doesNotTake, fails };

// The callbacks inside limit capture this, so a Limited has to stay where it was built.
struct Limited {
    explicit Limited(ControllerFixture &f, bool stopTakes) : Limited(f, stopTakes ? Stop::takes : Stop::doesNotTake) {}
    Limited(ControllerFixture &f, Stop stop) : f(f) {
        SessionLimit::Deps d;
        d.controller = &f.ctl();
        d.updateStatus = [this, stop](bool start) -> QCoro::Task<> {
            EXPECT_FALSE(start);
            // Counted before the outcome is chosen, so a stop that throws counts as an attempt
            // too.
            ++stops;
            if (stop == Stop::fails) throw std::runtime_error("the engine did not answer");
            // The constructor's parameter f hides the member and is not captured, hence this->f.
            // An empty run time is what marks the client as disconnected.
            if (stop == Stop::takes) this->f.c().app.runTimeProvider.set(std::nullopt);
            co_return;
        };
        d.sendHeartbeat = [this] { ++heartbeats; };
        limit = std::make_unique<SessionLimit>(std::move(d));
        // The client is made connected before the session begins, and elapsed time is counted from
        // that beginning.
        f.c().app.runTimeProvider.set(1);  // connected
        limit->beginConnectionSession();
    }
    ControllerFixture &f;
    int stops = 0;
    int heartbeats = 0;
    std::unique_ptr<SessionLimit> limit;
};

TEST(SessionLimit, AStopThatTakesIsReportedAndFollowedByAHeartbeat) {
    ControllerFixture f(ControllerFixtureOptions::engineControl(Json::object(), true));
    Limited l(f, true);
    // The time counts from the start of the session, not from the arrival of the policy. With 4000
    // s already gone, a limit of 3600 s is overdue and the stop comes at once, without a further
    // advance.
    f.clock->advance(4'000s);
    l.limit->ingestSessionPolicy(reply(true, false, 3'600));
    ASSERT_TRUE(spinUntil([&] { return l.stops == 1; }));
    EXPECT_TRUE(f.logged(u"[session-limit] free session expired; stop confirmed=true"_s));
    ASSERT_FALSE(f.global->pendingTelemetry().isEmpty());
    // The report carries the 4000 s that really passed beside the limit of 3600 s.
    EXPECT_EQ(f.global->pendingTelemetry().last(),
              (Json{{"e", "session_limit_disconnect"}, {"limit_s", 3600}, {"elapsed_s", 4000}}));
    EXPECT_EQ(l.heartbeats, 0);
    f.clock->advance(1s);
    EXPECT_TRUE(spinUntil([&] { return l.heartbeats == 1; }));
    // Room for two retry periods of 30 s, in which a confirmed stop must not be repeated.
    f.clock->advance(60s);
    EXPECT_EQ(l.stops, 1);
}

TEST(SessionLimit, AStopThatDoesNotTakeIsRetriedEvery30Seconds) {
    ControllerFixture f(ControllerFixtureOptions::engineControl(Json::object(), true));
    Limited l(f, false);
    l.limit->ingestSessionPolicy(reply(true, false, 3'600));
    EXPECT_TRUE(l.limit->timerArmed());
    // One second short of the limit; the next advance reaches 3600 s exactly and the stop fires.
    f.clock->advance(3'599s);
    EXPECT_EQ(l.stops, 0);
    f.clock->advance(1s);
    ASSERT_TRUE(spinUntil([&] { return l.stops == 1; }));
    EXPECT_TRUE(f.logged(u"[session-limit] free session expired; stop confirmed=false"_s));
    // The telemetry event belongs to a confirmed stop, so an attempt that left the client
    // connected adds none.
    EXPECT_TRUE(f.global->pendingTelemetry().isEmpty());
    f.clock->advance(30s);
    EXPECT_TRUE(spinUntil([&] { return l.stops == 2; }));
    // Disconnecting forgets the policy and its timer.
    l.limit->endConnectionSession();
    // Long enough for the retry that would have come 30 s after the second stop.
    f.clock->advance(60s);
    EXPECT_EQ(l.stops, 2);
    EXPECT_EQ(l.heartbeats, 0);
}

TEST(SessionLimit, AStopThatFailsIsLoggedAndRetriedEvery30Seconds) {
    ControllerFixture f(ControllerFixtureOptions::engineControl(Json::object(), true));
    Limited l(f, Stop::fails);
    l.limit->ingestSessionPolicy(reply(true, false, 3'600));
    f.clock->advance(3'600s);
    ASSERT_TRUE(spinUntil([&] { return l.stops == 1; }));
    // Waited for separately, because the counter goes up before the exception is thrown and the
    // log line comes after it is caught.
    EXPECT_TRUE(spinUntil([&] { return f.logged(u"[session-limit] stop failed"_s); }));
    EXPECT_TRUE(l.limit->timerArmed());
    f.clock->advance(29s);
    // Runs whatever is already queued, so a retry that came too early would be counted here and
    // not slip past the check.
    drainEvents();
    EXPECT_EQ(l.stops, 1);
    f.clock->advance(1s);
    EXPECT_TRUE(spinUntil([&] { return l.stops == 2; }));
    EXPECT_TRUE(f.global->pendingTelemetry().isEmpty());
    EXPECT_EQ(l.heartbeats, 0);
}

TEST(SessionLimit, OnlyValidPoliciesReplaceTheHeldOne) {
    ControllerFixture f(ControllerFixtureOptions::engineControl(Json::object(), true));
    Limited l(f, true);
    // The starting policy of 7200 s differs from every case below, so a replacement always shows
    // as a difference.
    l.limit->ingestSessionPolicy(reply(true, false, 7'200));
    ASSERT_TRUE(l.limit->policy());
    struct Case {
        const char *name;
        Json data;
        bool replaces;
    };
    // The cases share one SessionLimit and run in order. The only one that replaces the policy
    // stands last, so each refused reply is tried against the 7200 s. The accepted range runs up
    // to 604,800 s, which is 7 x 86,400, and one second more is refused.
    const QList<Case> cases{
        {"below one hour", reply(true, false, 1'800), false},
        {"above seven days", reply(true, false, 604'801), false},
        {"enabled without a limit", reply(true, false, 0), false},
        {"disabled with a limit", reply(false, false, 3'600), false},
        {"not an integer", reply(true, false, "3600"), false},
        {"no policy at all", Json{{"node_force", nullptr}}, false},
        {"seven days", reply(true, false, 604'800), true},
    };
    for (const Case &c : cases) {
        const auto before = l.limit->policy();
        l.limit->ingestSessionPolicy(c.data);
        EXPECT_EQ(l.limit->policy() != before, c.replaces) << c.name;
        // A refused reply must not disarm the limit already held, or a malformed answer would end
        // the enforcement.
        EXPECT_TRUE(l.limit->timerArmed()) << c.name;
    }
    // Exempt replaces it and nothing is enforced any more.
    l.limit->ingestSessionPolicy(reply(true, true, 0));
    // An exempt policy is accepted with a limit of 0, which was refused above for one that is
    // enabled and not exempt.
    EXPECT_FALSE(l.limit->policy()->enforced());
    EXPECT_FALSE(l.limit->timerArmed());
    // Far enough to pass the deadline of either policy held earlier.
    f.clock->advance(604'800s);
    EXPECT_EQ(l.stops, 0);
}

TEST(ConnectionHints, DataStuckHintFollowsTheProbeAndTheIgnoreCounter) {
    ControllerFixture f;
    auto &hint = f.global->dataStuckHint;
    ConnectionCheckControllerExt::maybeShowDataStuckHint(f.ctl(), false, -1, 0);
    EXPECT_FALSE(hint.value());  // inconclusive
    // No bytes came through, and one Ignore is not yet enough to silence the hint.
    ConnectionCheckControllerExt::maybeShowDataStuckHint(f.ctl(), false, 0, 1);
    EXPECT_TRUE(hint.value());
    // A probe that succeeds takes down a hint already shown.
    ConnectionCheckControllerExt::maybeShowDataStuckHint(f.ctl(), true, 20'000, 1);
    EXPECT_FALSE(hint.value());
    // The same failed probe as the one that raised the hint, but a count of 2 now suppresses it.
    ConnectionCheckControllerExt::maybeShowDataStuckHint(f.ctl(), false, 0, 2);
    EXPECT_FALSE(hint.value());
    // A store that cannot be read never hides it.
    ConnectionCheckControllerExt::maybeShowDataStuckHint(f.ctl(), false, 10, std::nullopt);
    EXPECT_TRUE(hint.value());

    const auto verdict = [](bool ok, qint64 bytes) {
        return ConnectionCheckControllerExt::dataProbeMap(DataProbeResult{ok, bytes, 5, GwLayer::none, {}})["verdict"];
    };
    EXPECT_EQ(verdict(true, 16'384), "success");
    // -1 bytes means that the probe could not tell, which is kept apart from 0 bytes, a real
    // failure. Only the latter raises the hint above.
    EXPECT_EQ(verdict(false, -1), "inconclusive");
    EXPECT_EQ(verdict(false, 0), "failure");
}

TEST(ConnectionHints, EnhancedHintAfterThreeQuietMinutesInStandardMode) {
    ControllerFixture f(ControllerFixtureOptions::engineControl(Json::object(), true));
    ConnectionCheckControllerExt::EnhancedHint state;
    auto &hint = f.global->enhancedHint;
    // Passes an Ignore count of 0, so the count never holds the hint back in these passes.
    auto tick = [&](qint64 up, qint64 down) {
        f.c().app.totalTrafficProvider.set(Traffic{up, down});
        ConnectionCheckControllerExt::checkEnhancedHint(f.ctl(), state, 0);
    };
    // A pass given no Ignore count yet: true only when the count decides.
    auto asksForCount = [&](qint64 up, qint64 down) {
        f.c().app.totalTrafficProvider.set(Traffic{up, down});
        return ConnectionCheckControllerExt::checkEnhancedHint(f.ctl(), state);
    };
    f.c().app.runTimeProvider.set(1);
    EXPECT_FALSE(asksForCount(1'000, 1'000));  // baseline
    // One second short of three minutes, so neither kind of pass may get as far as the count.
    f.clock->advance(179s);
    EXPECT_FALSE(asksForCount(1'100, 1'100));
    tick(1'100, 1'100);
    EXPECT_FALSE(hint.value());
    f.clock->advance(1s);
    // The pass that comes to the count stops there until it has it.
    EXPECT_TRUE(asksForCount(1'100, 1'100));
    EXPECT_FALSE(hint.value());
    EXPECT_FALSE(state.decided);
    tick(1'100, 1'100);
    EXPECT_TRUE(hint.value());
    EXPECT_FALSE(asksForCount(1'100, 1'100));  // shown: the count no longer matters
    EXPECT_TRUE(f.logged(u"[enhance-hint] standard mode ~zero traffic after 3 min (200 B), showing switch hint"_s));
    // The baseline is 1000 in each direction, and 131,072 + 131,072 makes 262,144 bytes. The hint
    // goes only above that sum, as the one extra byte below shows.
    tick(1'000 + 131'072, 1'000 + 131'072);  // exactly 256 KiB since the baseline: stays
    EXPECT_TRUE(hint.value());
    tick(1'000 + 131'072, 1'000 + 131'073);
    EXPECT_FALSE(hint.value());

    // TUN on: reset; a fresh baseline; every site failed: no hint however quiet.
    auto patch = f.c().config.patchClashConfigProvider.value();
    patch.tun.enable = true;
    f.c().config.patchClashConfigProvider.set(patch);
    tick(0, 0);
    patch.tun.enable = false;
    f.c().config.patchClashConfigProvider.set(patch);
    // Set after the pass with TUN on has reset the state, so it applies to the fresh baseline
    // taken next.
    state.allSitesFailed = true;
    tick(0, 0);
    // Well past three minutes without any traffic, so the failed sites alone keep the hint away.
    f.clock->advance(600s);
    tick(0, 0);
    EXPECT_FALSE(hint.value());

    // Ignored twice, or a count the store could not give: no hint either.
    for (const ConnectionCheckControllerExt::IgnoreCount ignores :
         {std::optional<qint64>(2), std::optional<qint64>()}) {
        // A new state for each count, so nothing decided or measured earlier carries over. An
        // unreadable count hides this hint, whereas it leaves the data-stuck hint visible.
        ConnectionCheckControllerExt::EnhancedHint fresh;
        ConnectionCheckControllerExt::checkEnhancedHint(f.ctl(), fresh, ignores);  // baseline
        f.clock->advance(180s);
        ConnectionCheckControllerExt::checkEnhancedHint(f.ctl(), fresh, ignores);
        EXPECT_FALSE(hint.value());
        EXPECT_FALSE(fresh.decided);
    }
}

}  // namespace
