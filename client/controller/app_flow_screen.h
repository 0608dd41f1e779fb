#pragma once

// The connect flow on the screen: the dashboard's smart-switch notice (a cell
// of its own, which the dashboard's hints show), the data-stuck hint, the
// floating notice and the proxies page.

#include "manager/connect_flow/flow_roles.h"
#include "providers/cells/state_cell.h"

class AppController;

class AppFlowScreen final : public FlowScreen {
public:
    explicit AppFlowScreen(AppController &controller) : _c(controller) {}

    // The dashboard's smart-switch notice: none while hidden.
    StateCell<std::optional<ConnectSwitchInfo>> switchNotice;

    void openProxiesPage() override;
    void showNotifier(QString message) override;
    void setSwitchNotice(std::optional<ConnectSwitchInfo> info) override;
    void setDataStuck(bool stuck) override;
    [[nodiscard]] bool dataStuck() const override;

private:
    AppController &_c;
};
