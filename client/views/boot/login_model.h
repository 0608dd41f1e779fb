#pragma once

// What the login view needs: a sign-in with e-mail and password, whether it
// runs, and the last failure's text. A successful sign-in calls the success
// action the view was made with.

#include <QObject>
#include "common/lifetime.h"
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <memory>

class LoginModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the start-up")
    Q_DISABLE_COPY_MOVE(LoginModel)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    // Answers the failure's text, empty when signed in.
    using SignIn = std::function<QCoro::Task<QString>(QString email, QString password)>;

    LoginModel(SignIn signIn, std::function<void()> onSuccess, QObject *parent = nullptr);

    [[nodiscard]] bool busy() const { return _busy; }
    [[nodiscard]] QString error() const { return _error; }

    Q_INVOKABLE void signIn(const QString &email, const QString &password);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> run(QString email, QString password);

    SignIn _signIn;
    std::function<void()> _onSuccess;
    bool _busy = false;
    QString _error;
    Lifetime _lifetime;
};
