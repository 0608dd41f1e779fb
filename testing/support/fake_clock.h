#pragma once

#include "common/clock.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pelko::testing {

// A clock that moves only when the test says so. advance() fires every timer
// that falls due, in time order (timers started while firing included), so a
// 180 s wait is tested in no time. Installs itself as Clock::instance() for its
// life.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));
    ~FakeClock() override;
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    [[nodiscard]] QDateTime now() const override { return _wall.addMSecs(_elapsed.count()); }
    [[nodiscard]] std::chrono::milliseconds monotonic() const override { return _elapsed; }
    [[nodiscard]] std::unique_ptr<ClockTimer> createTimer(std::function<void()> onTimeout) override;

    void advance(std::chrono::milliseconds by);
    // Moves wall time alone, as when the user or NTP sets the system clock.
    void stepWall(std::chrono::milliseconds by) { _wall = _wall.addMSecs(by.count()); }
    [[nodiscard]] int activeTimers() const;

private:
    friend class FakeTimer;
    struct Entry {
        class FakeTimer *timer;
        std::chrono::milliseconds due;
        std::uint64_t seq;
    };
    void schedule(FakeTimer *t, std::chrono::milliseconds due);
    void unschedule(FakeTimer *t);

    QDateTime _wall;
    std::chrono::milliseconds _elapsed{0};
    std::vector<Entry> _entries;
    std::uint64_t _seq = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace pelko::testing
