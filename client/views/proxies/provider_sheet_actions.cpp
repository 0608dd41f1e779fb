/*
 * Connects the providers sheet to the controller: update all, sync one, upload a file. updateAll
 * hands its task back to the caller for the messages, while sync and upload are detached and
 * report a failure by throwing inside safeRunVoid. The coroutines work on the controller reference
 * and the picker pointer, not on the sheet's action object.
 */
#include "views/proxies/provider_sheet_actions.h"

#include "common/app_path.h"
#include "common/detached_task.h"
#include "controller/app_controller.h"
#include "controller/common_controller_ext.h"
#include "controller/file_picker.h"
#include "controller/proxies_controller_ext.h"
#include "views/proxies/provider_actions.h"

#include <memory>
#include <stdexcept>

namespace {

// A coroutine of its own so that the port lives in its frame until the updates are done. Returning
// the inner task directly would destroy the port while the updates still refer to it.
QCoro::Task<QList<UpdatingMessage>> updateEvery(AppController &c, QList<ExternalProvider> providers) {
    std::unique_ptr<ProviderActionsPort> port = ProviderActionsPort::forController(c);
    QCoro::Task<QList<UpdatingMessage>> updating = updateAllProviders(*port, std::move(providers));
    co_return co_await std::move(updating);
}

// The picker may be null, which is treated like a pick that was called off.
QCoro::Task<> uploadPicked(AppController &c, FilePicker *picker, ExternalProvider provider) {
    QCoro::Task<bool> running = CommonControllerExt::safeRunVoid(c, [&c, picker, provider]() -> QCoro::Task<> {
        std::optional<PickedFile> picked;
        if (picker) {
            QCoro::Task<std::optional<PickedFile>> picking = picker->pickerFile(maxProfileFileBytes);
            picked = co_await std::move(picking);
        }
        // Also catches an empty file, so zero bytes never replace a provider's file. The refresh
        // is made here because uploadProviderFile, which otherwise does it, is not reached.
        if (!picked || !picked->bytes || picked->bytes->isEmpty()) {
            // Nothing picked: nothing written, the groups are refreshed all the same.
            ProxiesControllerExt::updateGroupsDebounce(c);
            co_return;
        }
        std::unique_ptr<ProviderActionsPort> port = ProviderActionsPort::forController(c);
        QCoro::Task<Result<void, UploadError>> uploading =
            uploadProviderFile(*port, provider, *picked->bytes, AppPath::instance().getProvidersRootPath());
        const Result<void, UploadError> outcome = co_await std::move(uploading);
        // The lambda returns no value, so a refusal can leave it only as an exception carrying the
        // user's message.
        if (!outcome) throw std::runtime_error(outcome.error().message.toStdString());
    });
    co_await std::move(running);
}

}  // namespace

QCoro::Task<QList<UpdatingMessage>> ControllerProviderSheetActions::updateAll(QList<ExternalProvider> providers) {
    return updateEvery(_c, std::move(providers));
}

void ControllerProviderSheetActions::sync(ExternalProvider provider) {
    // The lambdas below capture this reference instead of the action object, since the detached
    // run may go on after sync() has returned.
    AppController &c = _c;
    CommonControllerExt::SafeRunOptions options;
    options.silence = false;
    // The groups are refreshed from this hook, as updating a single provider does not pass through
    // updateAllProviders with its own refresh.
    options.onEnd = [&c] { ProxiesControllerExt::updateGroupsDebounce(c); };
    runDetached(CommonControllerExt::safeRunVoid(
        c,
        [&c, provider = std::move(provider)]() -> QCoro::Task<> {
            QCoro::Task<QString> updating = ProxiesControllerExt::updateProvider(c, provider);
            const QString message = co_await std::move(updating);
            // updateProvider reports a failure as text; it is turned into an exception so that
            // safeRunVoid sees the run as failed.
            if (!message.isEmpty()) throw std::runtime_error(message.toStdString());
        },
        std::move(options)));
}

void ControllerProviderSheetActions::upload(ExternalProvider provider) {
    runDetached(uploadPicked(_c, _picker, std::move(provider)));
}
