#pragma once

#include "enum/enums.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

class ClockTimer;

// Of a burst of calls with one tag only the last runs, `duration` after it.
// Tags are independent. Timers come from the Clock.
class Debouncer {
public:
    static constexpr std::chrono::milliseconds defaultDuration{600};

    static Debouncer &instance();
    Debouncer();
    ~Debouncer();
    Debouncer(const Debouncer &) = delete;
    Debouncer &operator=(const Debouncer &) = delete;

    void call(FunctionTag tag, std::function<void()> fn, std::optional<std::chrono::milliseconds> duration = {});
    void cancel(FunctionTag tag);
    // Runs the tag's pending call now instead of at the end of its wait;
    // false when none was pending.
    bool flush(FunctionTag tag);
    [[nodiscard]] bool isPending(FunctionTag tag) const;

private:
    struct Entry {
        std::unique_ptr<ClockTimer> timer;
        std::function<void()> fn;
    };
    Entry &entry(FunctionTag tag);
    std::unordered_map<int, Entry> _entries;
};
