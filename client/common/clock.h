#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

// The one source of time for the whole client. Components take a Clock& so that
// waits of seconds, hours or days are tested instantly with a fake. Wall time
// serves expiry and time stamps; monotonic time serves durations and deadlines.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
    // Starts (or restarts) the timer; a repeating timer fires every interval.
    virtual void start(std::chrono::milliseconds interval, bool repeating) = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isActive() const = 0;
};

class Clock {
public:
    virtual ~Clock() = default;

    [[nodiscard]] virtual QDateTime now() const = 0;
    // now() as milliseconds since the epoch (UTC). The system clock reads it
    // without the local time zone, which costs a look at the zone's rules on
    // every call; hot paths (request ids) take this one.
    [[nodiscard]] virtual qint64 nowMSecsSinceEpoch() const { return now().toMSecsSinceEpoch(); }
    [[nodiscard]] virtual std::chrono::milliseconds monotonic() const = 0;

    // The callback runs on the thread that owns the event loop the timer lives on
    // (the UI thread in the client). Destroying the timer cancels it.
    [[nodiscard]] virtual std::unique_ptr<ClockTimer> createTimer(std::function<void()> onTimeout) = 0;

    // The process-wide clock. Tests install a fake before the code under test runs.
    static Clock &instance();
    static void setInstance(Clock *clock);  // nullptr restores the system clock
};

// Real time through QDateTime, QElapsedTimer and QTimer.
class SystemClock final : public Clock {
public:
    [[nodiscard]] QDateTime now() const override;
    [[nodiscard]] qint64 nowMSecsSinceEpoch() const override;
    [[nodiscard]] std::chrono::milliseconds monotonic() const override;
    [[nodiscard]] std::unique_ptr<ClockTimer> createTimer(std::function<void()> onTimeout) override;
};
