#pragma once

// The register screen's state and flows: the e-mail code with its 60 s wait,
// and either a new account or, while a guest session is held, the binding of
// that guest to the e-mail (the code required and the password at least 8
// long, checked before anything is sent). A success closes the screen and
// runs the same action as a sign-in.

#include "common/lifetime.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class ClockTimer;
class RegisterAccount;

// The shape an e-mail address must have (ASCII letters, digits and "_.+-"
// before the at sign, a dotted domain ending in two letters or more).
[[nodiscard]] bool isEmailAddress(const QString &email);

class RegisterScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the login services")
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool sendingCode READ sendingCode NOTIFY sendingCodeChanged)
    Q_PROPERTY(int countdown READ countdown NOTIFY countdownChanged)
    Q_PROPERTY(bool guestBinding READ guestBinding NOTIFY guestBindingChanged)

public:
    RegisterScreenModel(RegisterAccount &account, std::function<void()> onLoginSuccess, QObject *parent = nullptr);
    ~RegisterScreenModel() override;

    [[nodiscard]] bool busy() const { return _busy; }
    [[nodiscard]] bool sendingCode() const { return _sendingCode; }
    [[nodiscard]] int countdown() const { return _countdown; }
    [[nodiscard]] bool guestBinding() const { return _guestBinding; }

    // As a screen starts: whether it binds the guest session.
    Q_INVOKABLE void start();
    Q_INVOKABLE void sendCode(const QString &email);
    // Ignored while busy.
    Q_INVOKABLE void submit(const QString &email, const QString &code, const QString &password, const QString &confirm,
                            const QString &invite);

Q_SIGNALS:
    void busyChanged();
    void sendingCodeChanged();
    void countdownChanged();
    void guestBindingChanged();
    void message(const QString &text);
    // Registered or bound: the page closes before the success action runs.
    void closeRequested();

private:
    QCoro::Task<> runSendCode(QString email);
    QCoro::Task<> runSubmit(QString email, QString code, QString password, QString invite, bool binding);
    void tick();
    void setBusy(bool busy);
    void setSendingCode(bool sending);
    void setCountdown(int seconds);
    void setGuestBinding(bool binding);

    RegisterAccount &_account;
    std::function<void()> _onLoginSuccess;
    bool _busy = false;
    bool _sendingCode = false;
    int _countdown = 0;
    bool _guestBinding = false;
    std::unique_ptr<ClockTimer> _timer;
    Lifetime _lifetime;
};
