/*
 * Adapts two existing services to the one interface the account models use, so that the models
 * need to know neither of them.
 */
#pragma once

// The program's account behind the account pages: the panel facade and the
// gateway client it wraps.

#include "views/account/account_backend.h"

class GatewayClient;
class PanelApi;

class PanelAccountBackend final : public AccountBackend {
public:
    PanelAccountBackend(PanelApi &panel, GatewayClient &gateway);

    [[nodiscard]] bool isLoggedIn() const override;
    [[nodiscard]] bool isGuestSession() const override;
    QCoro::Task<Json> userInfo() override;
    QCoro::Task<GwOutcome<Json>> plans() override;
    QCoro::Task<> signOut() override;
    QCoro::Task<GwOutcome<std::optional<Json>>> usage() override;
    QCoro::Task<std::optional<Json>> trafficResetStatus() override;
    QCoro::Task<std::optional<GwResult>> trafficResetRequest() override;
    QCoro::Task<GwOutcome<std::vector<Json>>> listDevices() override;
    QCoro::Task<GwOutcome<bool>> revokeDevice(QString installId) override;

private:
    // Both services are borrowed, not owned: they have to outlive this object and any of its tasks
    // still running, since the calls go through these references.
    PanelApi &_panel;
    GatewayClient &_gateway;
};
