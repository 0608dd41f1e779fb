/*
 * Carries out the steps of StoreSubscriptionRoles by passing each to the program object that does
 * it: the panel gives the address, the boot access downloads, the profile extension saves and the
 * controller extension applies. It keeps no state or results of its own.
 */
#include "views/store/program_store_subscription.h"

#include "common/panel/panel_api.h"
#include "controller/app_controller.h"
#include "controller/boot_account.h"
#include "controller/profile_controller_ext.h"
#include "models/profile/profile_files.h"

// Only references are kept, so all three objects must outlive this one and its running tasks.
ProgramStoreSubscription::ProgramStoreSubscription(AppController &controller, PanelApi &panel, BootAccess &access)
    : _controller(controller), _panel(panel), _access(access) {}

std::optional<QString> ProgramStoreSubscription::subscribeUrl() const { return _panel.fetchSubscribeUrl(); }

bool ProgramStoreSubscription::isAttached() const { return _controller.isAttach(); }

QCoro::Task<Result<HttpResponse>> ProgramStoreSubscription::download(QString url) {
    co_return co_await _access.download(std::move(url), nullptr);
}

QCoro::Task<Result<Profile>> ProgramStoreSubscription::saveFile(Profile profile, QByteArray bytes) {
    co_return co_await ProfileExtension::saveFileDirect(std::move(profile), std::move(bytes));
}

QCoro::Task<> ProgramStoreSubscription::putAndApply(Profile profile) {
    co_await ProfilesControllerExt::putAndApplyProfile(_controller, std::move(profile));
}
