/*
 * Answers the account pages by passing their calls on to the panel facade or the gateway client.
 * The asynchronous methods await the inner task and return its result unchanged, so errors and
 * empty answers reach the models as they came. The exception is signOut(), which adds a cleanup of
 * its own after the panel has cleared the token.
 */
#include "views/account/panel_account_backend.h"

#include "common/antiblock/gateway_client.h"
#include "common/app_path.h"
#include "common/common_print.h"
#include "common/panel/panel_api.h"
#include "common/task/worker.h"
#include "common/user_files.h"

using namespace Qt::StringLiterals;

PanelAccountBackend::PanelAccountBackend(PanelApi &panel, GatewayClient &gateway) : _panel(panel), _gateway(gateway) {}

bool PanelAccountBackend::isLoggedIn() const { return _panel.isLoggedIn(); }

bool PanelAccountBackend::isGuestSession() const { return _gateway.isGuestSession(); }

QCoro::Task<Json> PanelAccountBackend::userInfo() {
    auto reading = _panel.getUserInfo();
    co_return co_await std::move(reading);
}

QCoro::Task<GwOutcome<Json>> PanelAccountBackend::plans() {
    auto reading = _panel.getPlans();
    co_return co_await std::move(reading);
}

QCoro::Task<> PanelAccountBackend::signOut() {
    // The token is cleared first and awaited, so the file removal starts only once that step has
    // completed.
    auto clearing = _panel.clearToken();
    co_await std::move(clearing);
    // The account's traces on disk go with its session.
    auto removing =
        pelko::task::runInWorker([home = AppPath::instance().homeDirPath()] { return removeAccountFiles(home); });
    // A failed removal is only logged: the token is already cleared by then, and the sign-out
    // still completes for the caller.
    if (const Result<void> removed = co_await std::move(removing); !removed.ok())
        CommonPrint::instance().log(u"sign-out: cannot remove "_s + removed.error(), LogLevel::warning);
}

QCoro::Task<GwOutcome<std::optional<Json>>> PanelAccountBackend::usage() {
    auto reading = _gateway.usage();
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<Json>> PanelAccountBackend::trafficResetStatus() {
    auto reading = _gateway.trafficResetStatus();
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<GwResult>> PanelAccountBackend::trafficResetRequest() {
    auto asking = _gateway.trafficResetRequest();
    co_return co_await std::move(asking);
}

QCoro::Task<GwOutcome<std::vector<Json>>> PanelAccountBackend::listDevices() {
    auto reading = _gateway.listDevices();
    co_return co_await std::move(reading);
}

QCoro::Task<GwOutcome<bool>> PanelAccountBackend::revokeDevice(QString installId) {
    auto asking = _gateway.revokeDevice(std::move(installId));
    co_return co_await std::move(asking);
}
