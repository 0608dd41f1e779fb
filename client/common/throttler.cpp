/*
 * Limits how often a tagged function runs, with one entry and timer per tag, made on first use.
 * call() opens a window by starting the timer; when it fires, the callback runs the stored
 * function, if there is one.
 */
#include "common/throttler.h"

#include "common/clock.h"

#include <QDebug>

Throttler &Throttler::instance() {
    static Throttler t;
    return t;
}

Throttler::Throttler() = default;
Throttler::~Throttler() = default;

Throttler::Entry &Throttler::entry(FunctionTag tag) {
    auto &e = _entries[int(tag)];
    if (!e.timer) {
        e.timer = Clock::instance().createTimer([this, tag] {
            auto &cur = _entries[int(tag)];
            // Taken out first, so the entry is already empty while the function runs.
            auto fn = std::exchange(cur.fn, {});
            if (!fn) return;
            cur.running = true;
            try {
                fn();
            } catch (const std::exception &ex) {
                qWarning().noquote() << "throttled" << pelko::enumText(tag) << "failed:" << ex.what();
            }
            // Whatever the function did, the tag is free again afterwards.
            _entries[int(tag)].running = false;
        });
    }
    return e;
}

bool Throttler::call(FunctionTag tag, std::function<void()> fn, std::chrono::milliseconds duration, bool fire) {
    auto &e = entry(tag);
    if (e.timer->isActive() || e.running) return true;
    if (fire) {
        fn();
        e.fn = {};
    } else {
        // The first function of a window is the one kept: with 600 ms, calls at 0 and 200 run the
        // first at 600.
        e.fn = std::move(fn);
    }
    e.timer->start(duration, false);
    return false;
}

void Throttler::cancel(FunctionTag tag) {
    const auto it = _entries.find(int(tag));
    if (it == _entries.end()) return;
    it->second.timer->stop();
    it->second.fn = {};
}
