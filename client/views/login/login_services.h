#pragma once

// The sign-in screen's objects, made once by the start-up: its model over the
// panel facade, the remembered sign-in, the connection-trouble model, the
// language choice, the register screen's model (reached only from here, with
// the same success action), and the emergency recovery and diagnostics pages
// it opens. The page takes them as one required property.

#include "views/login/login_account.h"
#include "views/register/register_account.h"
#include "views/register/register_screen_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class ConnectionTroubleModel;
class DashboardFrameModel;
class DiagnosticsProbes;
class DiagnosticsServices;
class LoginScreenModel;
class PreferencesStore;
class RescueBackend;
class RescueServices;
class SavedCredentials;
class SecureStorage;
class StateContainer;

class LoginServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the start-up")
    Q_PROPERTY(LoginScreenModel *login READ login CONSTANT)
    Q_PROPERTY(ConnectionTroubleModel *trouble READ trouble CONSTANT)
    Q_PROPERTY(DashboardFrameModel *frame READ frame CONSTANT)
    Q_PROPERTY(RegisterScreenModel *registration READ registration CONSTANT)
    // None without their backends.
    Q_PROPERTY(RescueServices *rescue READ rescue CONSTANT)
    Q_PROPERTY(DiagnosticsServices *diagnostics READ diagnostics CONSTANT)
    // The digest the logo's hidden gate accepts.
    Q_PROPERTY(QString gateDigest READ gateDigest CONSTANT)
    Q_MOC_INCLUDE("views/rescue_import/rescue_services.h")
    Q_MOC_INCLUDE("views/diagnostics/diagnostics_services.h")

public:
    struct Deps {
        // The program's is PanelLoginAccount.
        LoginAccount &account;
        // The program's is PanelRegisterAccount.
        RegisterAccount &registerAccount;
        PreferencesStore &prefs;
        SecureStorage &secrets;
        StateContainer &container;
        std::function<void()> onLoginSuccess;
        // The program's are GatewayRescueBackend and GatewayDiagnosticsProbes.
        RescueBackend *rescueBackend = nullptr;
        DiagnosticsProbes *diagnosticsProbes = nullptr;
        // Empty: this build's.
        QString gateDigest = {};
    };
    explicit LoginServices(Deps deps, QObject *parent = nullptr);
    ~LoginServices() override;

    [[nodiscard]] LoginScreenModel *login() const { return _login.get(); }
    [[nodiscard]] ConnectionTroubleModel *trouble() const { return _trouble.get(); }
    [[nodiscard]] DashboardFrameModel *frame() const { return _frame.get(); }
    [[nodiscard]] RegisterScreenModel *registration() const { return _registration.get(); }
    [[nodiscard]] RescueServices *rescue() const { return _rescue.get(); }
    [[nodiscard]] DiagnosticsServices *diagnostics() const { return _diagnostics.get(); }
    [[nodiscard]] const QString &gateDigest() const { return _gateDigest; }

Q_SIGNALS:
    // The connection-trouble dialog's diagnostics button.
    void diagnosticsRequested();

private:
    std::unique_ptr<SavedCredentials> _credentials;
    std::unique_ptr<ConnectionTroubleModel> _trouble;
    std::unique_ptr<DashboardFrameModel> _frame;
    std::unique_ptr<LoginScreenModel> _login;
    std::unique_ptr<RegisterScreenModel> _registration;
    std::unique_ptr<RescueServices> _rescue;
    std::unique_ptr<DiagnosticsServices> _diagnostics;
    QString _gateDigest;
};
