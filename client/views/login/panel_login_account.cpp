/*
 * Passes each request on and hands its outcome back unchanged, so errors reach the sign-in screens
 * as the panel or the gateway gave them. Both are held by reference and must outlive this object.
 */
#include "views/login/panel_login_account.h"

#include "common/analytics/analytics.h"
#include "common/antiblock/gateway_client.h"
#include "common/panel/panel_api.h"

using namespace Qt::StringLiterals;

PanelLoginAccount::PanelLoginAccount(PanelApi &panel, GatewayClient &gateway, std::function<QCoro::Task<bool>()> repair)
    : _panel(panel), _gateway(gateway), _repair(std::move(repair)) {}

QCoro::Task<GwOutcome<Json>> PanelLoginAccount::login(QString email, QString password, bool forceReplace,
                                                      QString target) {
    auto asking = _panel.login(std::move(email), std::move(password), forceReplace, std::move(target));
    co_return co_await std::move(asking);
}

QCoro::Task<GwOutcome<Json>> PanelLoginAccount::guest() {
    auto asking = _gateway.guest();
    co_return co_await std::move(asking);
}

QCoro::Task<bool> PanelLoginAccount::repair() {
    // Without a repair function the answer is false, which the login screen takes as a failed
    // repair and follows with its trouble signal.
    if (!_repair) co_return false;
    QCoro::Task<bool> repairing = _repair();
    co_return co_await std::move(repairing);
}

void PanelLoginAccount::trackLoginSuccess() { Analytics::instance().track(u"login_success"_s); }
