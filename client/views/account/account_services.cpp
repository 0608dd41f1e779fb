/*
 * Builds the account models over one shared backend: two are created with the object and held by
 * it, the others on request, without a parent, and handed over to the QML engine.
 */
#include "views/account/account_services.h"

#include "views/account/account_screen_model.h"
#include "views/account/device_list_model.h"
#include "views/account/traffic_detail_model.h"
#include "views/account/traffic_reset_model.h"

#include <QJSEngine>

AccountServices::AccountServices(AccountBackend &backend, StateContainer &container, QObject *parent)
    : QObject(parent), _backend(backend), _screen(std::make_unique<AccountScreenModel>(backend, container)),
      _reset(std::make_unique<TrafficResetModel>(backend)) {}

// Defined here, where the model types are complete: the header only forward-declares them, and
// unique_ptr needs the full type to delete its object.
AccountServices::~AccountServices() = default;

TrafficDetailModel *AccountServices::createTrafficDetail() {
    auto *page = std::make_unique<TrafficDetailModel>(_backend).release();
    // The page destroys it when it closes; the engine may collect it too.
    QJSEngine::setObjectOwnership(page, QJSEngine::JavaScriptOwnership);
    return page;
}

DeviceListModel *AccountServices::createDeviceList() {
    auto *page = std::make_unique<DeviceListModel>(_backend).release();
    QJSEngine::setObjectOwnership(page, QJSEngine::JavaScriptOwnership);
    return page;
}
