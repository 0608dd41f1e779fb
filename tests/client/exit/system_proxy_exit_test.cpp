// Letting go of the system proxy on the way out: attempts, waits and log
// lines on the fake clock, and an unreadable registry that proves nothing.

#include "common/completer.h"
#include "common/system_proxy/system_proxy_exit.h"
#include "support/fake_clock.h"
#include "support/task_await.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <deque>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::FakeClock;

namespace {

// Plays stopSystemProxyVerified against scripted steps. A Script lists what each look at the
// registry finds and how the stop request behaves; run turns it into the three step functions,
// moves the fake clock until the task ends and returns an Attempts with outcome, log, request
// count and time taken. An attempt is a stop request, a wait and a look, and only a look that
// reads as cleared ends the sequence early.
enum class Look { cleared, stillSet, unreadable };

struct Script {
    Script(std::deque<Look> l, std::optional<QString> error = std::nullopt, bool hangs = false)
        : looks(std::move(l)), stopError(std::move(error)), stopHangs(hangs) {}
    std::deque<Look> looks;            // one per attempt; the last repeats
    std::optional<QString> stopError;  // every StopProxy fails with it
    bool stopHangs;                    // StopProxy never answers
};

struct Attempts {
    VerifiedStop outcome = VerifiedStop::stillSet;
    QStringList log;
    int stops = 0;
    std::chrono::milliseconds took{0};
};

// Takes the script by value because the looks are consumed, while the cases in the table stay
// const. The steps capture locals by reference, which holds because the task is finished before
// run returns.
Attempts run(Script s) {
    FakeClock clock;
    Attempts r;
    // Never completed, so a request that awaits it can end only by the time limit of the code
    // under test.
    Completer<plugins::ProxyAnswer> never;
    VerifiedStopSteps steps;
    steps.stopProxy = [&]() -> QCoro::Task<plugins::ProxyAnswer> {
        ++r.stops;
        if (s.stopHangs) co_return co_await never;
        if (s.stopError) co_return plugins::ProxyAnswer::error(*s.stopError);
        co_return plugins::ProxyAnswer::success(true);
    };
    steps.readState = [&]() -> QCoro::Task<Result<SystemProxyState, RegistryError>> {
        const Look look = s.looks.front();
        // The last look is kept, so a script of one stillSet answers all three attempts.
        if (s.looks.size() > 1) s.looks.pop_front();
        if (look == Look::unreadable) co_return RegistryError{RegistryError::Kind::unreadable, u"damaged"_s};
        SystemProxyState state;
        // The settings count as still set when they are enabled with this same claimed server;
        // default settings stand for cleared.
        state.claimedServer = u"127.0.0.1:7890"_s;
        state.settings =
            look == Look::cleared ? InternetSettings{} : InternetSettings{1u, u"127.0.0.1:7890"_s, std::nullopt};
        co_return state;
    };
    steps.log = [&](const QString &line, LogLevel level) {
        // The prefix puts the level into the text, so comparing the lists also checks which line
        // is a warning.
        r.log.push_back((level == LogLevel::warning ? u"W "_s : QString()) + line);
    };
    auto task = stopSystemProxyVerified(std::move(steps));
    while (!task.isReady()) clock.advance(10ms);
    // Time moves in steps of 10 ms, so took is exact only for waits that are multiples of 10, as
    // 120 and 1000 are.
    r.took = clock.monotonic();
    r.outcome = takeFinished(task);
    return r;
}

const QString kStill1 = u"[exit] system proxy still enabled after stop (attempt 1), retrying"_s;
const QString kStill2 = u"[exit] system proxy still enabled after stop (attempt 2), retrying"_s;
const QString kStill3 = u"[exit] system proxy still enabled after stop (attempt 3), retrying"_s;
const QString kWarning = u"W [exit] WARNING: system proxy may remain enabled after retries"_s;

TEST(StopSystemProxyVerified, AttemptsAndTheirLines) {
    struct Case {
        const char *name;
        Script script;
        VerifiedStop outcome;
        QStringList log;
        int stops;
    };
    // Clearing at once logs nothing, and a later success logs its attempt number. After three
    // attempts without proof the warning closes the log, whether the last look was stillSet or
    // unreadable; just the outcome tells them apart. A failed request does not end its attempt:
    // the look that follows may still find the proxy cleared.
    const Case cases[] = {
        {"cleared at once", {{Look::cleared}}, VerifiedStop::cleared, {}, 1},
        {"cleared on the second attempt",
         {{Look::stillSet, Look::cleared}},
         VerifiedStop::cleared,
         {kStill1, u"[exit] system proxy cleared on attempt 2"_s},
         2},
        {"stays on", {{Look::stillSet}}, VerifiedStop::stillSet, {kStill1, kStill2, kStill3, kWarning}, 3},
        {"an unreadable registry is no proof",
         {{Look::unreadable}},
         VerifiedStop::unconfirmed,
         {u"[exit] system proxy unconfirmed after stop (attempt 1): damaged, retrying"_s,
          u"[exit] system proxy unconfirmed after stop (attempt 2): damaged, retrying"_s,
          u"[exit] system proxy unconfirmed after stop (attempt 3): damaged, retrying"_s, kWarning},
         3},
        {"unreadable, then read as cleared",
         {{Look::unreadable, Look::cleared}},
         VerifiedStop::cleared,
         {u"[exit] system proxy unconfirmed after stop (attempt 1): damaged, retrying"_s,
          u"[exit] system proxy cleared on attempt 2"_s},
         2},
        {"a failed request still looks",
         {{Look::cleared}, u"channel gone"_s},
         VerifiedStop::cleared,
         {u"[exit] stopProxy attempt 1 failed: channel gone"_s},
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Attempts r = run(c.script);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.log, c.log);
        EXPECT_EQ(r.stops, c.stops);
    }
}

TEST(StopSystemProxyVerified, EachRequestHasItsSecondAndEachLookComes120msLater) {
    const Attempts r = run(Script({Look::stillSet}, std::nullopt, true));
    // Three attempts of 1000 ms for the unanswered request plus 120 ms before the look make 3360
    // ms, so nothing is waited after the last look.
    EXPECT_EQ(r.took, 3 * (1000ms + 120ms));
    EXPECT_EQ(r.log.first(), u"[exit] stopProxy attempt 1 failed: timed out after 1000ms"_s);
    EXPECT_EQ(r.log.last(), kWarning);

    const Attempts quick = run(Script({Look::stillSet, Look::cleared}));
    // Requests answered at once cost no time: two attempts are 2 x 120 ms, with no extra pause
    // between them.
    EXPECT_EQ(quick.took, 240ms);
}

TEST(StopSystemProxyVerified, NoFacadeNothingToDo) {
    FakeClock clock;
    auto task = stopSystemProxyVerified(VerifiedStopSteps{});
    // With no step functions set, the task must already be finished here, since nothing advances
    // the clock.
    EXPECT_EQ(takeFinished(task), VerifiedStop::cleared);
}

}  // namespace
