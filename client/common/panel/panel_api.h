#pragma once

// The one way the account, sign-in and store screens reach the operator's
// panel: each operation forwards to the gateway client and answers the plain
// maps the screens read (the sign-in maps as the gateway client gives them,
// shop operations as shop result maps). A refused request is a map; only a
// gateway that cannot be used at all is a failure of the outcome.

#include "common/antiblock/gateway_parts.h"
#include "common/antiblock/gw_error.h"
#include "common/json.h"
#include "common/lifetime.h"
#include "common/panel/store_session_recovery.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// The token the session cells hold while signed in.
[[nodiscard]] QString panelSessionToken();

class PanelApi final : private SessionRecoveryRoles {
public:
    explicit PanelApi(GatewayParts parts);
    ~PanelApi() override;
    PanelApi(const PanelApi &) = delete;
    PanelApi &operator=(const PanelApi &) = delete;

    // The remembered e-mail, then the gateway client's start-up.
    QCoro::Task<> loadToken();
    // Forgets the e-mail and the panel's stored keys, then the session.
    QCoro::Task<> clearToken();
    // A complete session: a user id and both keys.
    [[nodiscard]] bool isLoggedIn() const;
    // The signed-in token while signed in.
    [[nodiscard]] std::optional<QString> token() const;
    // "gateway://subscription" while signed in.
    [[nodiscard]] std::optional<QString> fetchSubscribeUrl() const;
    [[nodiscard]] std::optional<QString> rememberedEmail() const { return _email; }

    // {"data": null} without a session, and no request; else {"data": info}:
    // "email", "plan_id" (always 1, with "plan_id_known" false), "balance" (null, or the wallet's whole cents) with
    // "wallet_currency", and the usage line's "u", "d", "transfer_enable",
    // "expired_at". Never fails once signed in: a part that fails is left out.
    QCoro::Task<Json> getUserInfo();

    // Shop reads, renewed once through a new guest session when it expired.
    QCoro::Task<GwOutcome<Json>> getPlans();
    QCoro::Task<GwOutcome<Json>> getWallet();
    QCoro::Task<GwOutcome<Json>> getOrders();
    QCoro::Task<GwOutcome<Json>> getPaymentMethods();
    // Shop writes: an expired session comes back as the expired map.
    QCoro::Task<GwOutcome<Json>> createOrder(Json order);
    QCoro::Task<GwOutcome<Json>> checkCoupon(QString code, qint64 planId);
    QCoro::Task<GwOutcome<Json>> checkout(QString tradeNo, qint64 methodId);
    QCoro::Task<GwOutcome<Json>> checkOrder(QString tradeNo);
    QCoro::Task<GwOutcome<Json>> cancelOrder(QString tradeNo);

    // The gateway's sign-in maps; a success remembers the e-mail.
    QCoro::Task<GwOutcome<Json>> login(QString email, QString password, bool forceReplace = false, QString target = {});
    QCoro::Task<GwOutcome<Json>> registerAccount(QString email, QString emailCode, std::optional<QString> inviteCode,
                                                 QString password);
    // {"status": "success" | "fail", "message": text, empty when none}.
    QCoro::Task<GwOutcome<Json>> sendEmailVerify(QString email);

private:
    [[nodiscard]] bool isGuestSession() const override;
    QCoro::Task<GwOutcome<bool>> renewGuestSession() override;

    QCoro::Task<GwOutcome<Json>> shopRead(StoreSessionRecovery::Read read);
    void saveEmail(const QString &email);

    GatewayParts _parts;
    std::optional<QString> _email;
    bool _guestEmailRefreshTried = false;
    StoreSessionRecovery _recovery;
    Lifetime _lifetime;
};
