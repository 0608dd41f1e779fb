#pragma once

// The account pages' models, made once with the home screen so that a
// refresh, a reset request or a sign-out started on a page runs on after the
// page is gone; each opening of a detail page gets a model of its own.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AccountBackend;
class AccountScreenModel;
class DeviceListModel;
class StateContainer;
class TrafficDetailModel;
class TrafficResetModel;

class AccountServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home services")
    Q_MOC_INCLUDE("views/account/account_screen_model.h")
    Q_MOC_INCLUDE("views/account/device_list_model.h")
    Q_MOC_INCLUDE("views/account/traffic_detail_model.h")
    Q_MOC_INCLUDE("views/account/traffic_reset_model.h")
    Q_PROPERTY(AccountScreenModel *screen READ screen CONSTANT)
    Q_PROPERTY(TrafficResetModel *reset READ reset CONSTANT)

public:
    AccountServices(AccountBackend &backend, StateContainer &container, QObject *parent = nullptr);
    ~AccountServices() override;

    [[nodiscard]] AccountScreenModel *screen() const { return _screen.get(); }
    [[nodiscard]] TrafficResetModel *reset() const { return _reset.get(); }

    // Owned by the page that asked; it destroys the object when it goes.
    Q_INVOKABLE TrafficDetailModel *createTrafficDetail();
    Q_INVOKABLE DeviceListModel *createDeviceList();

private:
    AccountBackend &_backend;
    std::unique_ptr<AccountScreenModel> _screen;
    std::unique_ptr<TrafficResetModel> _reset;
};
