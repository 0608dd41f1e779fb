#pragma once

// The program's side of adding the subscription after a paid order: the
// panel's subscription address, the account's download (which serves the
// gateway's own sealed address too), the profile file store and the
// controller that applies it.

#include "common/store_purchase/store_subscription.h"

class AppController;
class BootAccess;
class PanelApi;

class ProgramStoreSubscription final : public StoreSubscriptionRoles {
public:
    ProgramStoreSubscription(AppController &controller, PanelApi &panel, BootAccess &access);

    [[nodiscard]] std::optional<QString> subscribeUrl() const override;
    [[nodiscard]] bool isAttached() const override;
    QCoro::Task<Result<HttpResponse>> download(QString url) override;
    QCoro::Task<Result<Profile>> saveFile(Profile profile, QByteArray bytes) override;
    QCoro::Task<> putAndApply(Profile profile) override;

private:
    AppController &_controller;
    PanelApi &_panel;
    BootAccess &_access;
};
