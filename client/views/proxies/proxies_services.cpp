#include "views/proxies/proxies_services.h"

#include "views/proxies/provider_sheet_actions.h"
#include "views/proxies/proxies_page.h"

#include <QJSEngine>

#include <memory>

ProxiesServices::ProxiesServices(AppController &controller, FilePicker *picker, QObject *parent)
    : QObject(parent), _controller(controller),
      _providerActions(std::make_unique<ControllerProviderSheetActions>(controller, picker)) {}

ProxiesServices::~ProxiesServices() = default;

ProxiesPage *ProxiesServices::createProxiesPage() {
    auto *page = std::make_unique<ProxiesPage>(_controller, *_providerActions).release();
    // The page destroys it when it closes; the engine may collect it too.
    QJSEngine::setObjectOwnership(page, QJSEngine::JavaScriptOwnership);
    return page;
}
