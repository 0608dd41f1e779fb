#pragma once

// The program's account behind the register screen: the e-mail code and the
// registration through the panel facade, the guest binding and the guest
// state through the gateway client.

#include "views/register/register_account.h"

class GatewayClient;
class PanelApi;

class PanelRegisterAccount final : public RegisterAccount {
public:
    PanelRegisterAccount(PanelApi &panel, GatewayClient &gateway) : _panel(panel), _gateway(gateway) {}

    QCoro::Task<GwOutcome<Json>> sendEmailVerify(QString email) override;
    QCoro::Task<GwOutcome<Json>> registerAccount(QString email, QString emailCode, std::optional<QString> inviteCode,
                                                 QString password) override;
    QCoro::Task<GwOutcome<Json>> guestBind(QString email, QString emailCode, QString password) override;
    [[nodiscard]] bool isGuestSession() const override;

private:
    PanelApi &_panel;
    GatewayClient &_gateway;
};
