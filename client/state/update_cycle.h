#pragma once

// The per-second work while the proxy runs (run time, traffic): one pass runs
// the tasks in order, and the next pass is armed 1 s after the previous one
// has finished, so passes never overlap. A failing task ends its pass with a
// warning in the log; the cycle goes on, since an engine that stumbles once
// must not freeze the counters for good. A stop lets a running pass finish
// and arms nothing after it.
// While the window draws nothing the cycle is quiet: a start still runs its
// first pass (the run time says the proxy runs), but no pass is armed after
// it; leaving quiet runs a pass at once, so what shows is never stale. Who
// needs a figure while quiet (the heartbeat) asks for one pass of its own.

#include <QCoroTask>
#include <QList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class UpdateCycle {
public:
    using Task = std::function<QCoro::Task<>()>;
    static constexpr std::chrono::milliseconds period{1000};

    UpdateCycle();
    ~UpdateCycle();
    UpdateCycle(const UpdateCycle &) = delete;
    UpdateCycle &operator=(const UpdateCycle &) = delete;

    // Nothing while a pass runs or the next one is armed: a running cycle is
    // not restarted and keeps its task list. Otherwise takes the list (when
    // given) and runs a pass now.
    void start(std::optional<QList<Task>> tasks = std::nullopt);
    void stop();
    void setQuiet(bool quiet);
    [[nodiscard]] bool quiet() const;
    // While quiet and started, one pass now unless one runs; else nothing.
    QCoro::Task<> refreshWhenQuiet();

    // A pass runs or the next one is armed.
    [[nodiscard]] bool isCycling() const;
    [[nodiscard]] quint64 passes() const;

private:
    struct State;
    static QCoro::Task<> runPass(std::weak_ptr<State> weak);
    std::shared_ptr<State> _state;
};
