#include "state/update_cycle.h"

#include "common/caught.h"
#include "common/clock.h"
#include "common/detached_task.h"

using namespace Qt::StringLiterals;

struct UpdateCycle::State {
    QList<Task> tasks;
    std::unique_ptr<ClockTimer> timer;
    bool passRunning = false;
    quint64 generation = 0;  // raised by every stop
    quint64 passes = 0;
};

UpdateCycle::UpdateCycle() : _state(std::make_shared<State>()) {}
UpdateCycle::~UpdateCycle() = default;

bool UpdateCycle::isCycling() const { return _state->passRunning || (_state->timer && _state->timer->isActive()); }

quint64 UpdateCycle::passes() const { return _state->passes; }

void UpdateCycle::start(std::optional<QList<Task>> tasks) {
    if (isCycling()) return;
    if (tasks) _state->tasks = std::move(*tasks);
    if (_state->tasks.isEmpty()) return;
    runDetached(runPass(_state));
}

void UpdateCycle::stop() {
    ++_state->generation;
    _state->timer.reset();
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
    state->timer = Clock::instance().createTimer([weak] {
        if (const auto s = weak.lock()) {
            s->timer.reset();
            if (s->passRunning || s->tasks.isEmpty()) return;
            runDetached(runPass(weak));
        }
    });
    state->timer->start(period, false);
}
