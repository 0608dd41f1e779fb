/*
 * Connects the geodata page to the running application. The adapter passes downloads to the core
 * controller and messages to the global dialog, while the services object keeps what each new page
 * needs: the source, the patch cell and the home directory. Pages use the source and the cell by
 * reference, so both must outlive them.
 */
#include "views/resources/resources_services.h"

#include "common/app_path.h"
#include "common/detached_task.h"
#include "controller/app_controller.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "providers/state_container.h"
#include "state/global_state.h"
#include "views/resources/geo_data_source.h"
#include "views/resources/resources_page.h"

#include <QJSEngine>

namespace {

class EngineGeoData final : public GeoDataSource {
public:
    explicit EngineGeoData(AppController &c) : _c(c) {}
    QCoro::Task<QString> updateGeoData(UpdateGeoDataParams params) override {
        co_return co_await _c.core().updateGeoData(std::move(params));
    }
    // Titled "tip" when the message has no title of its own.
    void showMessage(const QString &title, const QString &message) override {
        MessageRequest request;
        request.message = message;
        request.title = title.isEmpty() ? AppLocalizations().tip() : title;
        // Detached, so the caller goes on while the dialog is open.
        runDetached(_c.global().showMessage(std::move(request)));
    }

private:
    AppController &_c;
};

}  // namespace

ResourcesServices::ResourcesServices(GeoDataSource &source, StateCell<ClashConfig> &patch, QString homeDir,
                                     QObject *parent)
    : QObject(parent), _source(source), _patch(patch), _homeDir(std::move(homeDir)) {}

std::unique_ptr<ResourcesServices> ResourcesServices::forController(AppController &c, QObject *parent) {
    auto source = std::make_unique<EngineGeoData>(c);
    auto services = std::make_unique<ResourcesServices>(*source, c.ref().config.patchClashConfigProvider,
                                                        AppPath::instance().homeDirPath(), parent);
    // Moving the pointer leaves the adapter where it is in memory, so the reference taken above
    // stays valid. A source given straight to the constructor stays the caller's to keep alive.
    services->_ownSource = std::move(source);
    return services;
}

ResourcesServices::~ResourcesServices() = default;

ResourcesPage *ResourcesServices::createResourcesPage() {
    auto page = std::make_unique<ResourcesPage>(_source, _patch, _homeDir);
    // Made without a parent, since the QML engine does not collect objects that have one.
    QJSEngine::setObjectOwnership(page.get(), QJSEngine::JavaScriptOwnership);
    return page.release();
}
