#pragma once

// The program's account behind the sign-in screens: sign-in through the panel
// facade, the guest trial through the gateway client, and the repair the
// start-up hands over.

#include "views/login/login_account.h"

#include <functional>

class GatewayClient;
class PanelApi;

class PanelLoginAccount final : public LoginAccount {
public:
    PanelLoginAccount(PanelApi &panel, GatewayClient &gateway, std::function<QCoro::Task<bool>()> repair);

    QCoro::Task<GwOutcome<Json>> login(QString email, QString password, bool forceReplace, QString target) override;
    QCoro::Task<GwOutcome<Json>> guest() override;
    QCoro::Task<bool> repair() override;
    void trackLoginSuccess() override;

private:
    PanelApi &_panel;
    GatewayClient &_gateway;
    std::function<QCoro::Task<bool>()> _repair;
};
