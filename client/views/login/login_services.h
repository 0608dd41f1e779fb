#pragma once

// The sign-in screen's objects, made once by the start-up: its model over the
// panel facade, the remembered sign-in, the connection-trouble model, the
// language choice, and the register screen's model (reached only from here,
// with the same success action). The page takes them as one required property.

#include "views/login/login_account.h"
#include "views/register/register_account.h"
#include "views/register/register_screen_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class ConnectionTroubleModel;
class DashboardFrameModel;
class LoginScreenModel;
class PreferencesStore;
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
    };
    explicit LoginServices(Deps deps, QObject *parent = nullptr);
    ~LoginServices() override;

    [[nodiscard]] LoginScreenModel *login() const { return _login.get(); }
    [[nodiscard]] ConnectionTroubleModel *trouble() const { return _trouble.get(); }
    [[nodiscard]] DashboardFrameModel *frame() const { return _frame.get(); }
    [[nodiscard]] RegisterScreenModel *registration() const { return _registration.get(); }

private:
    std::unique_ptr<SavedCredentials> _credentials;
    std::unique_ptr<ConnectionTroubleModel> _trouble;
    std::unique_ptr<DashboardFrameModel> _frame;
    std::unique_ptr<LoginScreenModel> _login;
    std::unique_ptr<RegisterScreenModel> _registration;
};
