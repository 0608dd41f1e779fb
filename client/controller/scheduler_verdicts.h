#pragma once

// What the controller asks of node scheduling: whether a node is excluded by
// the server's policy, and a new look at the runtime once the engine's
// configuration changed. The program's scheduler services answer it.

#include <QString>

class SchedulerVerdicts {
public:
    virtual ~SchedulerVerdicts() = default;

    [[nodiscard]] virtual bool isHardExcluded(const QString &node) const = 0;
    virtual void refreshRuntime() = 0;
};

// Where nothing schedules nodes: nothing is excluded, nothing to refresh.
class NoScheduler final : public SchedulerVerdicts {
public:
    [[nodiscard]] bool isHardExcluded(const QString &) const override { return false; }
    void refreshRuntime() override {}
};
