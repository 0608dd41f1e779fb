#pragma once

// The home screen's models, made once with the application: they outlive the
// pages that show them, so a press, a refresh or a test of all nodes that a
// page started runs on after the user left the page. The home page receives
// this object and hands each part its model.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AppController;
class DashboardFrameModel;
class PowerButtonController;

class HomeServices : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("views/dashboard/dashboard_frame_model.h")
    Q_MOC_INCLUDE("views/dashboard/power_button_controller.h")
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(DashboardFrameModel *frame READ frame CONSTANT)
    Q_PROPERTY(PowerButtonController *power READ power CONSTANT)

public:
    explicit HomeServices(AppController &controller, QObject *parent = nullptr);
    ~HomeServices() override;

    [[nodiscard]] DashboardFrameModel *frame() const { return _frame.get(); }
    [[nodiscard]] PowerButtonController *power() const { return _power.get(); }

private:
    std::unique_ptr<DashboardFrameModel> _frame;
    std::unique_ptr<PowerButtonController> _power;
};
