#pragma once

// Makes the model of each check-in card that the dashboard shows; the card
// owns its model and destroys it when it goes.

#include "views/checkin/daily_checkin_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AppController;
class CheckinBackend;
class Debouncer;
class StateContainer;

class CheckinServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home services")

public:
    CheckinServices(CheckinBackend &backend, StateContainer &container, Debouncer &debouncer,
                    DailyCheckinModel::Road road, QObject *parent = nullptr);
    ~CheckinServices() override;

    // The start road of the controller's power button.
    [[nodiscard]] static std::unique_ptr<CheckinServices> forController(AppController &c, CheckinBackend &backend);

    Q_INVOKABLE DailyCheckinModel *createCard();

private:
    CheckinBackend &_backend;
    StateContainer &_container;
    Debouncer &_debouncer;
    DailyCheckinModel::Road _road;
};
