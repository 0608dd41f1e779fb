/*
 * Holds back calls per tag and runs the newest, using a map whose entries pair a reusable timer
 * with the waiting function. A new call replaces the function and restarts the timer; the timer or
 * flush then takes the function out and runs it, while cancel drops it. A std::exception thrown by
 * the function is logged and goes no further.
 */
#include "common/debouncer.h"

#include "common/clock.h"

#include <QDebug>

Debouncer &Debouncer::instance() {
    static Debouncer d;
    return d;
}

Debouncer::Debouncer() = default;
Debouncer::~Debouncer() = default;

Debouncer::Entry &Debouncer::entry(FunctionTag tag) {
    auto &e = _entries[int(tag)];
    if (!e.timer) {
        // One timer per tag, reused, so a firing timer is never destroyed by
        // the callback it runs.
        e.timer = Clock::instance().createTimer([this, tag] {
            auto fn = std::exchange(_entries[int(tag)].fn, {});  // the tag is free before the call
            if (!fn) return;
            try {
                fn();
            } catch (const std::exception &ex) {
                qWarning().noquote() << "debounced" << pelko::enumText(tag) << "failed:" << ex.what();
            }
        });
    }
    return e;
}

// With the default 600 ms, calls at 0 and 400 ms run just the second function, at about 1000 ms.
void Debouncer::call(FunctionTag tag, std::function<void()> fn, std::optional<std::chrono::milliseconds> duration) {
    auto &e = entry(tag);
    e.timer->stop();
    e.fn = std::move(fn);
    e.timer->start(duration.value_or(defaultDuration), false);
}

void Debouncer::cancel(FunctionTag tag) {
    const auto it = _entries.find(int(tag));
    if (it == _entries.end()) return;
    it->second.timer->stop();
    it->second.fn = {};
}

bool Debouncer::flush(FunctionTag tag) {
    const auto it = _entries.find(int(tag));
    if (it == _entries.end() || !it->second.timer->isActive()) return false;
    it->second.timer->stop();
    // Emptied before the call, so a function that schedules its own tag again keeps the new entry.
    auto fn = std::exchange(it->second.fn, {});
    if (!fn) return false;
    try {
        fn();
    } catch (const std::exception &ex) {
        qWarning().noquote() << "debounced" << pelko::enumText(tag) << "failed:" << ex.what();
    }
    // Also true when the function threw: it was pending and has been used up.
    return true;
}

bool Debouncer::isPending(FunctionTag tag) const {
    const auto it = _entries.find(int(tag));
    return it != _entries.end() && it->second.timer->isActive();
}
