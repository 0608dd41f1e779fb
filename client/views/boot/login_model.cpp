/*
 * Runs one sign-in at a time and folds its answer or exception into one failure text, empty
 * meaning success.
 */
#include "views/boot/login_model.h"

#include "common/caught.h"
#include "common/detached_task.h"

using namespace Qt::StringLiterals;

LoginModel::LoginModel(SignIn signIn, std::function<void()> onSuccess, QObject *parent)
    : QObject(parent), _signIn(std::move(signIn)), _onSuccess(std::move(onSuccess)) {}

void LoginModel::signIn(const QString &email, const QString &password) {
    if (_busy || !_signIn) return;
    // Only the address is trimmed; spaces in a password may belong to it.
    runDetached(run(email.trimmed(), password));
}

QCoro::Task<> LoginModel::run(QString email, QString password) {
    const Lifetime::Token life = _lifetime.token();
    _busy = true;
    _error.clear();
    Q_EMIT changed();
    QString failure;
    try {
        failure = co_await _signIn(std::move(email), std::move(password));
    } catch (...) {
        logCaught(u"sign-in"_s, LogLevel::info);
        failure = currentExceptionText();
    }
    if (life.ended()) co_return;
    _busy = false;
    _error = failure;
    Q_EMIT changed();
    // Called last, so the action finds the model idle with no error.
    if (failure.isEmpty() && _onSuccess) _onSuccess();
}
