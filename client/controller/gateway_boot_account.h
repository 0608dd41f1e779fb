#pragma once

// The boot's account over one gateway client and the parts it is made of:
// the session loads with the client's start-up (endpoint refresh and address
// pick included) through the panel facade, which also signs out and reads the
// user's information; the subscription is the gateway's sealed one, and the
// repair works on the same parts.

#include "controller/boot_account.h"
#include "common/antiblock/gateway_parts.h"
#include "common/panel/panel_api.h"

#include <functional>

class GatewayBootAccount : public BootAccount {
public:
    using PlainDownload = std::function<QCoro::Task<Result<HttpResponse>>(QString url, SubscriptionFunnelSink *funnel)>;

    // `plainDownload` serves every address but the gateway's own
    // ("gateway://..."); none: such a download fails.
    explicit GatewayBootAccount(GatewayParts parts, PlainDownload plainDownload = {});

    QCoro::Task<> loadToken() override;
    [[nodiscard]] bool isLoggedIn() const override;
    QCoro::Task<> clearToken() override;
    QCoro::Task<bool> fetchGuestMode() override;
    QCoro::Task<Json> guest() override;
    [[nodiscard]] bool isGuestSession() const override;

    QCoro::Task<Json> getUserInfo() override;
    QCoro::Task<std::optional<QString>> fetchSubscribeUrl() override;
    QCoro::Task<Result<HttpResponse>> download(QString url, SubscriptionFunnelSink *funnel) override;
    QCoro::Task<RegionAccessDecision> checkRegionAccess() override;
    void rotateRegionNetworkEpoch() override;
    QCoro::Task<bool> repairConnection() override;

    // The panel facade the sign-in and account screens share with the boot.
    [[nodiscard]] PanelApi &panel() { return _panel; }

protected:
    [[nodiscard]] GatewayClient &client() const { return _parts.client; }

private:
    GatewayParts _parts;
    PlainDownload _plainDownload;
    PanelApi _panel;
};
