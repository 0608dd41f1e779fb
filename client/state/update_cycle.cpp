#include "state/update_cycle.h"

#include "common/caught.h"
#include "common/clock.h"
#include "common/detached_task.h"

using namespace Qt::StringLiterals;

struct UpdateCycle::State {
    QList<Task> tasks;
    std::unique_ptr<ClockTimer> timer;
    bool passRunning = false;
    bool started = false;  // between start() and stop()
    bool quiet = false;
    quint64 generation = 0;  // raised by every stop
    quint64 passes = 0;
};

UpdateCycle::UpdateCycle() : _state(std::make_shared<State>()) {}
UpdateCycle::~UpdateCycle() = default;

bool UpdateCycle::isCycling() const { return _state->passRunning || (_state->timer && _state->timer->isActive()); }

quint64 UpdateCycle::passes() const { return _state->passes; }

void UpdateCycle::start(std::optional<QList<Task>> tasks) {
    if (isCycling()) {
        _state->started = true;
        return;
    }
    if (tasks) _state->tasks = std::move(*tasks);
    if (_state->tasks.isEmpty()) return;
    _state->started = true;
    runDetached(runPass(_state));
}

void UpdateCycle::stop() {
    ++_state->generation;
    _state->started = false;
    _state->timer.reset();
}

bool UpdateCycle::quiet() const { return _state->quiet; }

void UpdateCycle::setQuiet(bool quiet) {
    if (quiet == _state->quiet) return;
    _state->quiet = quiet;
    if (quiet) {
        _state->timer.reset();
        return;
    }
    if (_state->started && !isCycling() && !_state->tasks.isEmpty()) runDetached(runPass(_state));
}

QCoro::Task<> UpdateCycle::refreshWhenQuiet() {
    if (!_state->quiet || !_state->started || _state->passRunning) co_return;
    // A pass of its own: it arms nothing while quiet, and leaving quiet
    // meanwhile arms the next one as a pass always does.
    co_await runPass(_state);
}

QCoro::Task<> UpdateCycle::runPass(std::weak_ptr<State> weak) {
    auto state = weak.lock();
    if (!state) co_return;
    const quint64 generation = state->generation;
    const QList<Task> tasks = state->tasks;
    state->passRunning = true;
    state->timer.reset();
    ++state->passes;
    state.reset();  // the cycle may end while a task waits
    try {
        for (const Task &task : tasks) {
            QCoro::Task<> running = task();
            co_await std::move(running);
        }
    } catch (...) {
        // The counters miss one second; the next pass reads them again.
        logCaught(u"update pass failed, next pass in 1 s"_s, LogLevel::warning);
    }
    state = weak.lock();
    if (!state) co_return;
    state->passRunning = false;
    if (state->generation != generation) co_return;  // stopped during the pass
    if (state->quiet) co_return;                     // leaving quiet runs the next one
    state->timer = Clock::instance().createTimer([weak] {
        if (const auto s = weak.lock()) {
            s->timer.reset();
            if (s->passRunning || s->tasks.isEmpty()) return;
            runDetached(runPass(weak));
        }
    });
    state->timer->start(period, false);
}
