#include "views/proxies/proxies_services.h"

#include "views/proxies/proxies_page.h"

#include <QJSEngine>

#include <memory>

ProxiesServices::ProxiesServices(AppController &controller, FilePicker *picker, QObject *parent)
    : QObject(parent), _controller(controller), _picker(picker) {}

ProxiesPage *ProxiesServices::createProxiesPage() {
    auto *page = std::make_unique<ProxiesPage>(_controller, _picker).release();
    // The page destroys it when it closes; the engine may collect it too.
    QJSEngine::setObjectOwnership(page, QJSEngine::JavaScriptOwnership);
    return page;
}
