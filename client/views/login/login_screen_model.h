#pragma once

// The login screen's state and flows: e-mail sign-in, the guest trial, the
// device limit and the transfer of a device's place, the remembered sign-in,
// and the repair when the gateway is out of reach (one automatic repair and
// retry, then the connection-trouble dialog). The page shows what it says:
// messages, the device-limit dialog, the repair's progress and the trouble
// dialog; the success action goes to whoever made the screen.

#include "common/lifetime.h"
#include "views/login/device_limit.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class AppLocalizations;
class LoginAccount;
class SavedCredentials;

class LoginScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the login services")
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool repairing READ repairing NOTIFY repairingChanged)
    Q_PROPERTY(bool rememberCredentials READ rememberCredentials WRITE setRememberCredentials NOTIFY
                   rememberCredentialsChanged)
    Q_PROPERTY(QString guestText READ guestText NOTIFY textsChanged)
    Q_PROPERTY(QString deviceLimitTitle READ deviceLimitTitle NOTIFY textsChanged)
    Q_PROPERTY(QString deviceLimitBody READ deviceLimitBody NOTIFY deviceLimitChanged)
    Q_PROPERTY(QVariantList devices READ devices NOTIFY deviceLimitChanged)
    Q_PROPERTY(QString signOutText READ signOutText NOTIFY textsChanged)
    Q_PROPERTY(QString cancelText READ cancelText NOTIFY textsChanged)

public:
    LoginScreenModel(LoginAccount &account, SavedCredentials &credentials, std::function<void()> onLoginSuccess,
                     QObject *parent = nullptr);
    ~LoginScreenModel() override;

    [[nodiscard]] bool busy() const { return _busy; }
    [[nodiscard]] bool repairing() const { return _repairing; }
    [[nodiscard]] bool rememberCredentials() const { return _remember; }
    void setRememberCredentials(bool remember);
    [[nodiscard]] QString guestText() const;
    [[nodiscard]] QString deviceLimitTitle() const;
    [[nodiscard]] QString deviceLimitBody() const;
    [[nodiscard]] QVariantList devices() const;
    [[nodiscard]] QString signOutText() const;
    [[nodiscard]] QString cancelText() const;
    [[nodiscard]] const DeviceLimit &deviceLimit() const { return _deviceLimit; }

    // The remembered sign-in, once as the screen starts (credentialsLoaded).
    Q_INVOKABLE void start();
    // Ignored while busy: a second sign-in would start the application twice.
    Q_INVOKABLE void login(const QString &email, const QString &password);
    Q_INVOKABLE void continueAsGuest();
    // From the device-limit dialog: sign that device out and this one in.
    Q_INVOKABLE void transfer(const QString &installId);
    // From the connection-trouble dialog after its own repair succeeded.
    Q_INVOKABLE void retryAfterRepair();

Q_SIGNALS:
    void busyChanged();
    void repairingChanged();
    void rememberCredentialsChanged();
    void deviceLimitChanged();
    // The language changed: every text above reads anew.
    void textsChanged();
    void credentialsLoaded(const QString &email, const QString &password);
    // A message for the snack bar.
    void message(const QString &text);
    void deviceLimitReached();
    // The gateway stayed out of reach: the page offers the repair.
    void troubleNeeded();

private:
    QCoro::Task<> loadCredentials();
    QCoro::Task<> runLogin(QString email, QString password, bool isRetry);
    QCoro::Task<> runTransfer(QString email, QString password, QString installId);
    QCoro::Task<> runGuest();
    void setBusy(bool busy);
    void setRepairing(bool repairing);
    // The inline text of a failed sign-in code; empty for any other code.
    [[nodiscard]] static QString codeText(qint64 code);

    LoginAccount &_account;
    SavedCredentials &_credentials;
    std::function<void()> _onLoginSuccess;
    bool _busy = false;
    bool _repairing = false;
    bool _remember = false;
    DeviceLimit _deviceLimit;
    QString _pendingEmail, _pendingPassword;  // of the device-limit dialog and the trouble retry
    std::unique_ptr<AppLocalizations> _texts;
    Lifetime _lifetime;
};
