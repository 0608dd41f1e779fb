#pragma once

// One scheduled call of a boot job: arming the slot again cancels the call it
// held, and a call whose job is gone does nothing.

#include "common/lifetime.h"

#include <chrono>
#include <functional>
#include <memory>

class ClockTimer;

void armBootTimer(std::unique_ptr<ClockTimer> &slot, std::chrono::milliseconds delay, Lifetime::Token alive,
                  std::function<void()> fn);
