#pragma once

// The connected session's health tick, every 480 s: a delay test of the node
// in use and a real data probe through it. A node that fails either is checked
// again by a new round; a healthy one clears the data-stuck hint and lets the
// smart selection explore one other candidate.

#include <qcoro/qcorotask.h>

#include <memory>

class ClockTimer;
class FlowEngine;
class FlowNodes;
class FlowReports;
class FlowRounds;
class FlowScreen;
class FlowSmart;
class FlowSystem;
struct FlowSession;

class HealthCheck final {
public:
    struct Roles {
        FlowEngine &engine;
        const FlowNodes &nodes;
        FlowSystem &system;
        FlowScreen &screen;
        FlowReports &reports;
        FlowSmart &smart;
        FlowRounds &rounds;
    };

    HealthCheck(FlowSession &session, Roles roles);
    ~HealthCheck();
    HealthCheck(const HealthCheck &) = delete;
    HealthCheck &operator=(const HealthCheck &) = delete;

    // Ticks from now on (a tick already due starts over).
    void start();
    void stop();
    [[nodiscard]] bool active() const;

private:
    QCoro::Task<> tick();

    FlowSession &_session;
    Roles _roles;
    std::unique_ptr<ClockTimer> _timer;
};
