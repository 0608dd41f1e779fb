#include "views/login/login_services.h"

#include "views/dashboard/connection_trouble_model.h"
#include "views/dashboard/dashboard_frame_model.h"
#include "views/login/login_screen_model.h"
#include "views/login/saved_credentials.h"
#include "views/register/register_screen_model.h"

LoginServices::LoginServices(Deps deps, QObject *parent)
    : QObject(parent), _credentials(std::make_unique<SavedCredentials>(deps.prefs, deps.secrets)),
      _trouble(std::make_unique<ConnectionTroubleModel>(
          ConnectionTroubleModel::Ports{[account = &deps.account] { return account->repair(); }})),
      _frame(std::make_unique<DashboardFrameModel>(deps.container, DashboardFrameModel::Links{})),
      _login(std::make_unique<LoginScreenModel>(deps.account, *_credentials, deps.onLoginSuccess)),
      _registration(std::make_unique<RegisterScreenModel>(deps.registerAccount, deps.onLoginSuccess)) {}

LoginServices::~LoginServices() = default;
