/*
 * Builds the sign-in screen's objects in one constructor and owns them until its own end. The
 * login and register models each get the same success action, so both ways in end alike. The
 * recovery and diagnostics objects stay null when no backend is given.
 */
#include "views/login/login_services.h"

#include "views/dashboard/selector/connection_trouble_model.h"
#include "views/dashboard/frame/dashboard_frame_model.h"
#include "views/diagnostics/diagnostics_services.h"
#include "views/login/login_screen_model.h"
#include "views/login/saved_credentials.h"
#include "views/register/register_screen_model.h"
#include "views/rescue_import/rescue_services.h"
#include "views/secret_gate/pass_phrase.h"

// Members are built in the order the class declares them, so _credentials must stay declared
// before _login, which takes a reference to it. The repair lambda captures the address of the
// account itself and not of deps, which is gone once the constructor returns.
LoginServices::LoginServices(Deps deps, QObject *parent)
    : QObject(parent), _credentials(std::make_unique<SavedCredentials>(deps.prefs, deps.secrets)),
      _trouble(std::make_unique<ConnectionTroubleModel>(ConnectionTroubleModel::Ports{
          [account = &deps.account] { return account->repair(); }, [this] { Q_EMIT diagnosticsRequested(); }})),
      _frame(std::make_unique<DashboardFrameModel>(deps.container, DashboardFrameModel::Links{})),
      _login(std::make_unique<LoginScreenModel>(deps.account, *_credentials, deps.onLoginSuccess)),
      _registration(std::make_unique<RegisterScreenModel>(deps.registerAccount, deps.onLoginSuccess)),
      _gateDigest(deps.gateDigest.isEmpty() ? builtInGateDigest() : deps.gateDigest) {
    if (deps.rescueBackend) _rescue = std::make_unique<RescueServices>(*deps.rescueBackend);
    if (deps.diagnosticsProbes) _diagnostics = std::make_unique<DiagnosticsServices>(*deps.diagnosticsProbes);
}

LoginServices::~LoginServices() = default;
