// The mixed-port wait: its pacing and budget on the fake clock, cancellation
// and throwing probes, and then real sockets: a listener that opens a second
// after the wait began, and a port that refuses.

#include "common/future_ext.h"
#include "manager/start/wait_for_listening.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/free_port.h"
#include "support/task_await.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>

#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::FakeClock;

namespace {

// Exercises the polling loop of waitForListening, first with a scripted Probe on a fake clock,
// then with probeLoopbackPort on real sockets. A test sets the Probe's fields, hands its fn() to
// the wait and advances the clock, then reads the answer, the log and the recorded probe times.
// The probe coroutine works on the Probe through this, so the Probe must outlive the wait.
struct Probe {
    explicit Probe(FakeClock &c, std::chrono::milliseconds t = {}) : clock(c), takes(t) {}
    FakeClock &clock;
    std::chrono::milliseconds takes;
    // Counted from 1; at -1 no probe answers true.
    int listeningFrom = -1;  // the first probe number that answers true
    int throwAt = -1;
    std::vector<std::chrono::milliseconds> at;

    std::function<QCoro::Task<bool>()> fn() {
        return [this]() -> QCoro::Task<bool> {
            // Taken before the sleep, so the list holds the times at which probes begin.
            at.push_back(clock.monotonic());
            const int n = int(at.size());
            if (takes.count() > 0) co_await sleepFor(takes);
            // Comes after the sleep and before the answer, so a throwing probe still takes its
            // time and its number.
            if (n == throwAt) throw std::runtime_error("refused by test");
            co_return listeningFrom > 0 && n >= listeningFrom;
        };
    }
};

TEST(WaitForListening, ProbesAtOnceThenEvery120msUntilTheBudgetWouldBeReached) {
    FakeClock clock;
    QStringList log;
    Probe probe(clock);
    auto task = waitForListening([] { return false; }, [&](const QString &l) { log.push_back(l); }, probe.fn());
    clock.advance(20s);
    ASSERT_TRUE(task.isReady());
    EXPECT_FALSE(takeFinished(task));
    // After probe k (at 120·(k-1) ms) the wait gives up once that time plus 120 reaches 12,000.
    ASSERT_EQ(probe.at.size(), 100u);
    EXPECT_EQ(probe.at[1], 120ms);
    EXPECT_EQ(probe.at.back(), 11880ms);
    // The line names the whole budget, although the wait already gives up at 11,880 ms.
    EXPECT_EQ(log, QStringList{u"mixedPort: NOT listening after 100 probe(s) / 12000ms deadline"_s});
}

TEST(WaitForListening, SlowProbesCountIntoTheBudget) {
    FakeClock clock;
    QStringList log;
    Probe probe(clock, 400ms);
    auto task = waitForListening([] { return false; }, [&](const QString &l) { log.push_back(l); }, probe.fn());
    clock.advance(20s);
    EXPECT_FALSE(takeFinished(task));
    // Each round is 400 ms of probe and 120 ms of pause: probe k ends at 520·k − 120 ms.
    EXPECT_EQ(probe.at.size(), 24u);
    // Probe 23 ends at 11,840 ms, and 120 more is 11,960, still under 12,000, so probe 24 runs. It
    // ends at 12,360 ms and is the last.
    EXPECT_EQ(log.back(), u"mixedPort: NOT listening after 24 probe(s) / 12000ms deadline"_s);
}

TEST(WaitForListening, ListeningEndsTheWaitWithTheProbeCountAndTime) {
    FakeClock clock;
    QStringList log;
    Probe probe(clock);
    probe.listeningFrom = 4;
    // A throw counts as a closed port: it is logged and the wait goes on. Probe 4 then begins at
    // 3·120 = 360 ms, the time in the closing line.
    probe.throwAt = 2;
    auto task = waitForListening([] { return false; }, [&](const QString &l) { log.push_back(l); }, probe.fn());
    clock.advance(1s);
    EXPECT_TRUE(takeFinished(task));
    EXPECT_EQ(log, (QStringList{u"mixedPort: probe #2 threw refused by test"_s,
                                u"mixedPort: listening (probe #4, 360ms)"_s}));
}

TEST(WaitForListening, CancelledBetweenProbes) {
    FakeClock clock;
    QStringList log;
    Probe probe(clock);
    bool cancelled = false;
    auto task = waitForListening([&] { return cancelled; }, [&](const QString &l) { log.push_back(l); }, probe.fn());
    clock.advance(250ms);  // probes at 0, 120 and 240 ms
    // Set during the pause after probe 3. The wait sees it before a fourth probe runs, so the
    // count stays 3.
    cancelled = true;
    clock.advance(1s);
    EXPECT_FALSE(takeFinished(task));
    EXPECT_EQ(log, QStringList{u"mixedPort: cancelled after 3 probe(s)"_s});

    QStringList before;
    // Cancelled from the outset: no probe runs and the task is finished without moving the clock.
    // The count of 0 is the wait's own, since this Probe has already recorded three calls.
    auto never = waitForListening([] { return true; }, [&](const QString &l) { before.push_back(l); }, probe.fn());
    EXPECT_FALSE(takeFinished(never));
    EXPECT_EQ(before, QStringList{u"mixedPort: cancelled after 0 probe(s)"_s});
}

TEST(WaitForListening, ARealListenerThatOpensASecondLater) {
    const int port = pelko::testing::freeLoopbackPort();
    QTcpServer server;
    // A failed ASSERT in here only leaves the lambda; the wait would then run on against a closed
    // port.
    QTimer::singleShot(1000, &server, [&] { ASSERT_TRUE(server.listen(QHostAddress::LocalHost, quint16(port))); });
    QStringList log;
    auto task = waitForListening([] { return false; }, [&](const QString &l) { log.push_back(l); },
                                 [port] { return probeLoopbackPort(port); });
    EXPECT_TRUE(awaitTask(task, 10s));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.front().startsWith(u"mixedPort: listening (probe #"_s)) << log.front().toStdString();
    // About one probe per 120 ms while it was closed.
    const int probes = log.front().section(u'#', 1).section(u',', 0, 0).toInt();
    // With instant probes, nine fall between 0 and 960 ms and the tenth, at 1,080 ms, finds the
    // port open. The lower bound leaves room for slower probes and late timers.
    EXPECT_GE(probes, 5);
    EXPECT_LE(probes, 10);
}

TEST(WaitForListening, ARefusingPortWithinAShortBudget) {
    const int port = pelko::testing::freeLoopbackPort();
    QStringList log;
    auto task = waitForListening([] { return false; }, [&](const QString &l) { log.push_back(l); },
                                 [port] { return probeLoopbackPort(port); }, ListeningWait{120ms, 1000ms});
    EXPECT_FALSE(awaitTask(task, 10s));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.front().startsWith(u"mixedPort: NOT listening after "_s));
    // The number of probes depends on real time and is left open; only the shortened budget is
    // fixed.
    EXPECT_TRUE(log.front().endsWith(u" probe(s) / 1000ms deadline"_s));
}

}  // namespace
