/*
 * Makes the proxies page and owns the two action objects it works through. Each page gets
 * references to them and to the controller's state, so this object must outlive the pages it
 * makes.
 */
#include "views/proxies/proxies_services.h"

#include "views/proxies/provider_sheet_actions.h"
#include "views/proxies/proxies_page.h"
#include "views/proxies/proxies_page_actions.h"
#include "controller/app_controller.h"

#include <QJSEngine>

#include <memory>

ProxiesServices::ProxiesServices(AppController &controller, FilePicker *picker, QObject *parent)
    : QObject(parent), _controller(controller), _actions(std::make_unique<ControllerProxiesPageActions>(controller)),
      _providerActions(std::make_unique<ControllerProviderSheetActions>(controller, picker)) {}

// Defaulted here, where the includes make both action types complete, as unique_ptr needs to
// delete them.
ProxiesServices::~ProxiesServices() = default;

ProxiesPage *ProxiesServices::createProxiesPage() {
    // The page has no parent, so after release() nothing on the C++ side deletes it.
    auto *page =
        std::make_unique<ProxiesPage>(ProxiesPage::Deps{.state = _controller.ref(),
                                                        .actions = *_actions,
                                                        .delayTests = DelayTestPorts::forController(_controller),
                                                        .providerActions = *_providerActions})
            .release();
    // The page destroys it when it closes; the engine may collect it too.
    QJSEngine::setObjectOwnership(page, QJSEngine::JavaScriptOwnership);
    return page;
}
