#pragma once

// The connect flow's engine over the controller: the started flag and the
// engine status cells, the configuration it runs with, the real test
// address, the delay test and the restart.

#include "manager/connect_flow/flow_roles.h"
#include "providers/cells/derived_cell.h"

class AppController;

class AppFlowEngine final : public FlowEngine {
public:
    explicit AppFlowEngine(AppController &controller);

    [[nodiscard]] bool isStarted() const override;
    [[nodiscard]] CoreStatus coreStatus() const override;
    [[nodiscard]] bool exiting() const override;
    [[nodiscard]] bool tunEnabled() const override;
    [[nodiscard]] int mixedPort() const override;
    [[nodiscard]] QString testUrl() const override;
    QCoro::Task<Delay> getDelay(QString url, QString node) override;
    QCoro::Task<> restartCore() override;

private:
    AppController &_c;
    Watch<Derived<QString>> _testUrl;
};
