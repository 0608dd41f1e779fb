#pragma once

// What the engine-event listener asks of the application, answered by the
// controller's operations. The listener debounces before it calls, so the
// calls here run the operations at once.

#include "controller/engine_loss_recovery.h"
#include "core/core_app_hooks.h"

#include <functional>

class AppController;

class ControllerCoreHooks final : public CoreAppHooks {
public:
    ControllerCoreHooks(AppController &controller, std::function<bool()> isForeground);

    void showNotifier(const QString &text) override;
    [[nodiscard]] bool isForeground() const override;
    void fullSetup() override;
    void updateConfig() override;
    void updateGroups() override;
    QCoro::Task<Result<void>> refreshGroupsAndSyncGlobal() override;
    void engineLost(const QString &reason) override;

private:
    AppController &_c;
    std::function<bool()> _isForeground;
    EngineLossRecovery _loss;
};
