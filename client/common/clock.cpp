/*
 * Supplies the process-wide clock, which is the system one until another is installed, and timers
 * that wrap a QTimer. A timer's callback may destroy the very wrapper that runs it, so wrapper and
 * callback share two flags that settle which of them deletes the QTimer.
 */
#include "common/clock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>

namespace {

class QtClockTimer final : public ClockTimer {
public:
    explicit QtClockTimer(std::function<void()> onTimeout) : _timer(new QTimer) {
        // Qt's default coarse timer may be off by 5 percent, half a second on a wait of ten.
        _timer->setTimerType(Qt::PreciseTimer);
        // The callback may destroy this ClockTimer (a coroutine resumed by it
        // ends and frees its frame); the QTimer then goes with deleteLater, not
        // from inside its own signal.
        QObject::connect(_timer, &QTimer::timeout, _timer,
                         [shared = _shared, timer = _timer, fn = std::move(onTimeout)] {
                             // The lambda holds its own copies of the flags and the pointer, so
                             // nothing after fn() touches a wrapper that fn() destroyed.
                             shared->firing = true;
                             fn();
                             shared->firing = false;
                             if (shared->orphaned) timer->deleteLater();
                         });
    }
    ~QtClockTimer() override {
        _timer->stop();
        // While the callback is on the stack the deletion is left to the lambda; otherwise no one
        // else would do it, so it happens here.
        if (_shared->firing) _shared->orphaned = true;
        else delete _timer;
    }
    QtClockTimer(const QtClockTimer &) = delete;
    QtClockTimer &operator=(const QtClockTimer &) = delete;

    void start(std::chrono::milliseconds interval, bool repeating) override {
        _timer->setSingleShot(!repeating);
        _timer->start(interval);
    }
    void stop() override { _timer->stop(); }
    [[nodiscard]] bool isActive() const override { return _timer->isActive(); }

private:
    struct Shared {
        bool firing = false;
        bool orphaned = false;
    };
    std::shared_ptr<Shared> _shared = std::make_shared<Shared>();
    QTimer *_timer;  // owned; see the destructor
};

SystemClock &systemClock() {
    static SystemClock clock;
    return clock;
}

std::atomic<Clock *> &installed() {
    static std::atomic<Clock *> clock{nullptr};
    return clock;
}

}  // namespace

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

qint64 SystemClock::nowMSecsSinceEpoch() const { return QDateTime::currentMSecsSinceEpoch(); }

std::chrono::milliseconds SystemClock::monotonic() const {
    // Counting starts at the first call, so a value means something only against another one from
    // the same process.
    static const QElapsedTimer origin = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return std::chrono::milliseconds(origin.elapsed());
}

std::unique_ptr<ClockTimer> SystemClock::createTimer(std::function<void()> onTimeout) {
    return std::make_unique<QtClockTimer>(std::move(onTimeout));
}

Clock &Clock::instance() {
    // Acquire pairs with the release in setInstance(): a thread that sees the new pointer also
    // sees the clock as it was set up before. The pointer is not owned here.
    Clock *c = installed().load(std::memory_order_acquire);
    return c != nullptr ? *c : systemClock();
}

void Clock::setInstance(Clock *clock) { installed().store(clock, std::memory_order_release); }
