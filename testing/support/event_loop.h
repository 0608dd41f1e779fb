#pragma once

// Waiting on the Qt event loop in tests. The loop sleeps until something
// happens (an event, or a short tick for conditions no event announces), so a
// waiting test leaves the CPU to the peers it waits for.

#include <chrono>
#include <functional>

// Runs the event loop until the condition holds or the limit passes; answers
// the condition.
bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Runs what is already due (posted events, resumed tasks, sockets with data,
// expired timers) and whatever that queues in turn, until nothing is left. It
// never waits for anything new: for the work that a fake clock's advance or a
// direct call has just queued.
void drainEvents();

// Runs the event loop for the whole period. Only to show that something does
// NOT happen within it; waiting for something to happen is spinUntil's job.
void spinFor(std::chrono::milliseconds period);
