/*
 * Builds the models of check-in cards, giving each the same backend, state container and debouncer
 * and its own copy of the start functions that forController() ties to the controller.
 */
#include "views/checkin/checkin_services.h"

#include "controller/app_controller.h"
#include "controller/start_controller_ext.h"

#include <QGuiApplication>
#include <QJSEngine>

CheckinServices::CheckinServices(CheckinBackend &backend, StateContainer &container, Debouncer &debouncer,
                                 DailyCheckinModel::Road road, QObject *parent)
    : QObject(parent), _backend(backend), _container(container), _debouncer(debouncer), _road(std::move(road)) {}

CheckinServices::~CheckinServices() = default;

std::unique_ptr<CheckinServices> CheckinServices::forController(AppController &c, CheckinBackend &backend) {
    DailyCheckinModel::Road road;
    // The functions hold the controller by reference and are copied into each card, so the
    // controller must outlive the cards as well as this object.
    road.captureConnectClick = [&c] { CommonControllerExt::captureConnectClick(c); };
    road.safeStart = [&c] { return SafeStartControllerExt::safeStart(c, StartTrigger::manual); };
    road.inForeground = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    return std::make_unique<CheckinServices>(backend, c.ref(), c.debouncer(), std::move(road));
}

DailyCheckinModel *CheckinServices::createCard() {
    // It gets no parent: the engine does not collect an object that has one.
    auto *card = std::make_unique<DailyCheckinModel>(_backend, _container, _debouncer, _road).release();
    // The card destroys it when it goes; the engine may collect it too.
    QJSEngine::setObjectOwnership(card, QJSEngine::JavaScriptOwnership);
    return card;
}
