#include "views/dashboard/home_services.h"

#include "controller/app_controller.h"
#include "views/dashboard/dashboard_frame_model.h"
#include "views/dashboard/power_button_controller.h"

HomeServices::HomeServices(AppController &controller, QObject *parent)
    : QObject(parent),
      _frame(std::make_unique<DashboardFrameModel>(controller.ref(), DashboardFrameModel::deploymentLinks())),
      _power(PowerButtonController::forController(controller)) {}

HomeServices::~HomeServices() = default;
