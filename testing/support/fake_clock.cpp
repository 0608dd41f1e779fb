/*
 * Keeps a list of due times and fires timers from it as simulated time moves. A timer puts itself
 * on the list through schedule() and leaves it through unschedule(); advance() takes the earliest
 * entry, sets the time to its due moment and calls fire(). Timers share the clock's alive flag,
 * which tells them whether the clock may still be touched.
 */
#include "support/fake_clock.h"

#include <algorithm>

namespace pelko::testing {

class FakeTimer final : public ClockTimer {
public:
    FakeTimer(FakeClock &clock, std::function<void()> fn)
        : _clock(clock), _clockAlive(clock._alive), _fn(std::move(fn)) {}
    ~FakeTimer() override {
        if (*_clockAlive) _clock.unschedule(this);
    }

    void start(std::chrono::milliseconds interval, bool repeating) override {
        if (!*_clockAlive) return;
        _interval = std::max(interval, std::chrono::milliseconds(0));
        _repeating = repeating;
        _active = true;
        _clock.schedule(this, _clock.monotonic() + _interval);
    }
    void stop() override {
        _active = false;
        if (*_clockAlive) _clock.unschedule(this);
    }
    [[nodiscard]] bool isActive() const override { return _active; }

    // A repeating timer is put back on the list before the callback runs, so that a stop() or
    // destruction inside the callback takes the new entry off again.
    void fire() {
        if (_repeating) {
            // A zero interval would fire forever inside one advance().
            _clock.schedule(this, _clock.monotonic() + std::max(_interval, std::chrono::milliseconds(1)));
        } else {
            _active = false;
        }
        auto fn = _fn;  // the callback may destroy this timer
        fn();
    }

private:
    FakeClock &_clock;
    // A process-wide owner (the throttler) may keep a timer past its clock's
    // test; such a timer no longer runs.
    std::shared_ptr<const bool> _clockAlive;
    std::function<void()> _fn;
    std::chrono::milliseconds _interval{0};
    bool _repeating = false;
    bool _active = false;
};

FakeClock::FakeClock(QDateTime start) : _wall(std::move(start)) { Clock::setInstance(this); }

FakeClock::~FakeClock() {
    *_alive = false;
    // Another clock may have been installed since; that one must stay.
    if (&Clock::instance() == this) Clock::setInstance(nullptr);
}

std::unique_ptr<ClockTimer> FakeClock::createTimer(std::function<void()> onTimeout) {
    return std::make_unique<FakeTimer>(*this, std::move(onTimeout));
}

void FakeClock::schedule(FakeTimer *t, std::chrono::milliseconds due) {
    // A timer has at most one entry, so starting it again replaces the old due time.
    unschedule(t);
    _entries.push_back({t, due, _seq++});
}

void FakeClock::unschedule(FakeTimer *t) {
    std::erase_if(_entries, [t](const Entry &e) { return e.timer == t; });
}

int FakeClock::activeTimers() const { return static_cast<int>(_entries.size()); }

// With a 100 ms repeating timer started at 0, advance(250) fires at 100 and 200, then ends at 250
// with the next firing due at 300.
void FakeClock::advance(std::chrono::milliseconds by) {
    const auto target = _elapsed + by;
    for (;;) {
        auto next = std::min_element(_entries.begin(), _entries.end(), [](const Entry &a, const Entry &b) {
            // Timers due at the same moment fire in the order they were scheduled.
            return a.due != b.due ? a.due < b.due : a.seq < b.seq;
        });
        if (next == _entries.end() || next->due > target) break;
        _elapsed = std::max(_elapsed, next->due);
        FakeTimer *t = next->timer;
        // The entry goes before the callback runs, since the callback may change the list and
        // invalidate the iterator.
        _entries.erase(next);
        t->fire();
    }
    _elapsed = target;
}

}  // namespace pelko::testing
