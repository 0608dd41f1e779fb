#pragma once

// The budget of the background recheck of the current node: one probe per
// 300 s, each allowed 12 s, and none once the session it began in is over.

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class NodeRecheckBudget {
public:
    static constexpr std::chrono::milliseconds kWindow{300'000};
    static constexpr std::chrono::milliseconds kRunBudget{12'000};

    NodeRecheckBudget();

    // None when a run is in progress, not allowed, or the window since the
    // last run's start has not passed; else the task's answer while still
    // current (same epoch, allowed, within 12 s), none otherwise.
    QCoro::Task<std::optional<bool>>
    run(std::function<bool()> allowed,
        std::function<QCoro::Task<std::optional<bool>>(std::function<bool()> isCurrent)> task);
    void invalidate() { ++_epoch; }
    [[nodiscard]] bool running() const { return _running; }

private:
    [[nodiscard]] qint64 now() const;

    std::chrono::milliseconds _started;
    std::optional<qint64> _lastRunStart;
    bool _running = false;
    qint64 _epoch = 0;
};
