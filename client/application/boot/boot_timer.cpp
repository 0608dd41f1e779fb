/*
 * Stops the timer held in the caller's slot, then replaces it with a new one that checks the token
 * when it fires.
 */
#include "application/boot/boot_timer.h"

#include "common/clock.h"

void armBootTimer(std::unique_ptr<ClockTimer> &slot, std::chrono::milliseconds delay, Lifetime::Token alive,
                  std::function<void()> fn) {
    if (slot) slot->stop();
    slot = Clock::instance().createTimer([alive = std::move(alive), fn = std::move(fn)] {
        if (!alive.ended()) fn();
    });
    slot->start(delay, false);
}
