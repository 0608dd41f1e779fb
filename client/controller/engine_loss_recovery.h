#pragma once

// What the user is left with when the engine dies under a running proxy.
// The proxy stops first, so the system proxy no longer points at a dead port
// and the run time, heartbeats and screens say "not connected"; then the
// engine is started again once and the proxy with it. A second loss soon
// after a restart, or a restart that fails, ends disconnected with a notice
// saying why: an engine that keeps dying is not restarted in a loop.

#include "common/lifetime.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

class AppController;

class EngineLossRecovery final {
public:
    // A loss within this time of the last restart is not restarted again.
    static constexpr std::chrono::milliseconds restartCooldown{60'000};

    explicit EngineLossRecovery(AppController &controller) : _c(controller) {}
    EngineLossRecovery(const EngineLossRecovery &) = delete;
    EngineLossRecovery &operator=(const EngineLossRecovery &) = delete;

    // The engine has been shut down after its loss; runs on by itself.
    void onEngineLost(const QString &reason);

private:
    QCoro::Task<> recover(QString reason);

    AppController &_c;
    std::optional<std::chrono::milliseconds> _lastRestart;
    Lifetime _lifetime;
};
