#include "support/event_loop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

// How often a waiting loop wakes to look at a condition no event announces.
constexpr std::chrono::milliseconds kTick{2};

// Turns the loop, sleeping between events, until `stop` holds or the deadline passes.
bool turnUntil(const std::function<bool()> &stop, const QDeadlineTimer &deadline) {
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(kTick);
    while (!stop()) {
        if (deadline.hasExpired()) return stop();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace

bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds limit) {
    return turnUntil(done, QDeadlineTimer(limit));
}

void drainEvents() {
    // Bounded, so that a timer that is always due cannot keep it going.
    QEventLoop loop;
    const QDeadlineTimer deadline(std::chrono::seconds(1));
    while (loop.processEvents(QEventLoop::AllEvents) && !deadline.hasExpired()) {}
}

void spinFor(std::chrono::milliseconds period) {
    const QDeadlineTimer deadline(period);
    turnUntil([&deadline] { return deadline.hasExpired(); }, QDeadlineTimer::Forever);
}
