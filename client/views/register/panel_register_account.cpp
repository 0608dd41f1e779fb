/*
 * Forwards the register screen's requests to the panel or the gateway and hands each outcome back
 * as it came, so errors and refusals are left for the caller to read.
 */
#include "views/register/panel_register_account.h"

#include "common/antiblock/gateway_client.h"
#include "common/panel/panel_api.h"

// The text comes by value in these coroutines: the frame then owns it, whatever happens to the
// caller's strings during the wait, and can move it on.
QCoro::Task<GwOutcome<Json>> PanelRegisterAccount::sendEmailVerify(QString email) {
    auto asking = _panel.sendEmailVerify(std::move(email));
    co_return co_await std::move(asking);
}

QCoro::Task<GwOutcome<Json>> PanelRegisterAccount::registerAccount(QString email, QString emailCode,
                                                                   std::optional<QString> inviteCode,
                                                                   QString password) {
    auto asking =
        _panel.registerAccount(std::move(email), std::move(emailCode), std::move(inviteCode), std::move(password));
    co_return co_await std::move(asking);
}

QCoro::Task<GwOutcome<Json>> PanelRegisterAccount::guestBind(QString email, QString emailCode, QString password) {
    auto asking = _gateway.guestBind(std::move(email), std::move(emailCode), std::move(password));
    co_return co_await std::move(asking);
}

bool PanelRegisterAccount::isGuestSession() const { return _gateway.isGuestSession(); }
