#pragma once

#include "enum/enums.h"

#include <chrono>
#include <functional>
#include <memory>
#include <unordered_map>

class ClockTimer;

// At most one call per tag runs within each `duration` window: at its start
// with `fire`, at its end otherwise. Calls inside a window are dropped.
class Throttler {
public:
    static constexpr std::chrono::milliseconds defaultDuration{600};

    static Throttler &instance();
    Throttler();
    ~Throttler();
    Throttler(const Throttler &) = delete;
    Throttler &operator=(const Throttler &) = delete;

    // True when the call was dropped. With `fire` the function runs inside
    // call() and an exception of it reaches the caller (the window is then not
    // opened).
    bool call(FunctionTag tag, std::function<void()> fn, std::chrono::milliseconds duration = defaultDuration,
              bool fire = false);
    // Closes the tag's window; a delayed call pending in it never runs.
    void cancel(FunctionTag tag);

private:
    struct Entry {
        std::unique_ptr<ClockTimer> timer;
        std::function<void()> fn;  // the delayed call, empty with `fire`
        bool running = false;      // the delayed call is running; the window is still open
    };
    Entry &entry(FunctionTag tag);
    std::unordered_map<int, Entry> _entries;
};
