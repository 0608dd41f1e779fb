/*
 * Runs the sign-in flows as detached coroutines over the account and the credential store, and
 * reports through signals. The slots that sign in turn a call away while the busy flag is up; the
 * coroutine raises the flag, awaits the answer and checks that the model still lives before
 * touching it. It then ends in the success callback, a message, the device-limit dialog or the
 * trouble signal. For those last two, runLogin() keeps the e-mail and password in the pending
 * fields, which transfer() and retryAfterRepair() send again.
 */
#include "views/login/login_screen_model.h"

#include "common/antiblock/gw_codes.h"
#include "common/caught.h"
#include "common/detached_task.h"
#include "common/json_fields.h"
#include "l10n/app_localizations.h"
#include "views/login/login_account.h"
#include "views/login/login_texts.h"
#include "views/login/saved_credentials.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;
using namespace pelko::json;

LoginScreenModel::LoginScreenModel(LoginAccount &account, SavedCredentials &credentials,
                                   std::function<void()> onLoginSuccess, QObject *parent)
    : QObject(parent), _account(account), _credentials(credentials), _onLoginSuccess(std::move(onLoginSuccess)),
      _texts(std::make_unique<AppLocalizations>()) {
    // The dialog's body and its device rows are notified by deviceLimitChanged, yet both hold
    // translated words, so a language change has to send both signals.
    connect(_texts.get(), &AppLocalizations::languageChanged, this, [this] {
        Q_EMIT textsChanged();
        Q_EMIT deviceLimitChanged();
    });
}

LoginScreenModel::~LoginScreenModel() = default;

void LoginScreenModel::setRememberCredentials(bool remember) {
    if (_remember == remember) return;
    _remember = remember;
    Q_EMIT rememberCredentialsChanged();
}

QString LoginScreenModel::guestText() const { return loginTexts().guestButton; }
QString LoginScreenModel::deviceLimitTitle() const { return loginTexts().deviceLimitTitle; }
QString LoginScreenModel::deviceLimitBody() const { return deviceLimitBodyText(_deviceLimit.limit); }
QString LoginScreenModel::signOutText() const { return loginTexts().signOutDevice; }
QString LoginScreenModel::cancelText() const { return loginTexts().cancel; }

QVariantList LoginScreenModel::devices() const {
    QVariantList rows;
    // The word for a device with neither name nor platform is looked up at each read and not
    // stored in the row, so it can follow a language change.
    const QString unnamed = AppLocalizations().device();
    for (const DeviceLimitRow &d : _deviceLimit.devices)
        rows.push_back(QVariantMap{{u"title"_s, d.title.isEmpty() ? unnamed : d.title},
                                   {u"subtitle"_s, d.subtitle},
                                   {u"installId"_s, d.installId}});
    return rows;
}

void LoginScreenModel::start() { runDetached(loadCredentials()); }

void LoginScreenModel::login(const QString &email, const QString &password) {
    if (_busy) return;
    // Blanks around the password are dropped as well, so a field holding only blanks counts as
    // empty and " abc " is sent as "abc".
    const QString e = email.trimmed(), p = password.trimmed();
    if (e.isEmpty() || p.isEmpty()) {
        Q_EMIT message(AppLocalizations().enterEmailPassword());
        return;
    }
    runDetached(runLogin(e, p, false));
}

void LoginScreenModel::continueAsGuest() {
    if (_busy) return;
    runDetached(runGuest());
}

// A row without an install id names no device to sign out, so an empty id stops here.
void LoginScreenModel::transfer(const QString &installId) {
    if (_busy || installId.isEmpty()) return;
    runDetached(runTransfer(_pendingEmail, _pendingPassword, installId));
}

void LoginScreenModel::retryAfterRepair() {
    if (_busy || _pendingEmail.isEmpty()) return;
    // Passing true marks this as the retry: if the gateway is still out of reach, runLogin() goes
    // straight to troubleNeeded() without another automatic repair.
    runDetached(runLogin(_pendingEmail, _pendingPassword, true));
}

QCoro::Task<> LoginScreenModel::loadCredentials() {
    // Taken before the first suspension, because the model may be destroyed while the store is
    // being read. The token lives in the coroutine's frame, so it can still be asked afterwards,
    // when no member may be touched.
    const Lifetime::Token life = _lifetime.token();
    auto loading = _credentials.load();
    const std::optional<RememberedLogin> remembered = co_await std::move(loading);
    if (life.ended() || !remembered) co_return;
    setRememberCredentials(true);
    Q_EMIT credentialsLoaded(remembered->email, remembered->password);
}

QString LoginScreenModel::codeText(qint64 code) {
    if (code == GwCode::localStoreUnusable) return loginTexts().localStorage;
    if (code == GwCode::clockSkew) return loginTexts().clockWrong;
    return {};
}

// The strings come by value: the coroutine goes on after login() has returned, when references to
// that function's locals would dangle.
QCoro::Task<> LoginScreenModel::runLogin(QString email, QString password, bool isRetry) {
    const Lifetime::Token life = _lifetime.token();
    setBusy(true);
    auto asking = _account.login(email, password, false, QString());
    const GwOutcome<Json> answer = co_await std::move(asking);
    if (life.ended()) co_return;
    if (answer && flagOr(answer.value(), "success", false)) {
        // The busy flag stays up until the credentials are stored, so no other sign-in starts
        // meanwhile. Saving suspends again, hence the second check of the token.
        auto saving = _credentials.saveQuietly(_remember, email, password);
        co_await std::move(saving);
        if (life.ended()) co_return;
        _account.trackLoginSuccess();
        setBusy(false);
        if (_onLoginSuccess) _onLoginSuccess();
        co_return;
    }
    if (answer) {
        const qint64 code = wholeNumberOr(answer.value(), "code", 0);
        if (code == GwCode::deviceLimit) {
            setBusy(false);
            // The pending pair and the limit are filled in before the signals, since a directly
            // connected dialog reads them during the emit. deviceLimitChanged goes first, so that
            // its rows are fresh when deviceLimitReached arrives.
            _pendingEmail = email;
            _pendingPassword = password;
            _deviceLimit = DeviceLimit::fromData(valueOr(answer.value(), "data", Json()));
            Q_EMIT deviceLimitChanged();
            Q_EMIT deviceLimitReached();
            co_return;
        }
        // A refusal whose code has no words of its own in codeText() is shown as a wrong e-mail or
        // password.
        const QString inline_ = codeText(code);
        Q_EMIT message(inline_.isEmpty() ? AppLocalizations().emailOrPasswordWrong() : inline_);
        setBusy(false);
        co_return;
    }
    // Only an unreachable gateway leads on to the repair; any other error ends here with its own
    // text.
    if (answer.error().kind != GwError::Kind::unreachable) {
        Q_EMIT message(AppLocalizations().loginFailed() + u": "_s + answer.error().toString());
        setBusy(false);
        co_return;
    }
    setBusy(false);
    _pendingEmail = email;
    _pendingPassword = password;
    if (!isRetry) {
        setRepairing(true);
        auto repairing = _account.repair();
        const bool repaired = co_await std::move(repairing);
        if (life.ended()) co_return;
        setRepairing(false);
        if (repaired) {
            // The retry goes one level deep, as true keeps the inner run out of this branch: at
            // most one repair and two sign-in requests per call. The inner run reports its own
            // outcome, so this one returns without a signal. The strings may be moved because the
            // pending fields already hold copies.
            auto again = runLogin(std::move(email), std::move(password), true);
            co_await std::move(again);
            co_return;
        }
    }
    // Reached when the repair found no way through, or when a retry met an unreachable gateway
    // again.
    Q_EMIT troubleNeeded();
}

// Asks for the sign-in with the replacement forced and the chosen device as its target. Every
// failure answer ends as a message, an unreachable gateway included: neither a repair nor another
// device dialog follows.
QCoro::Task<> LoginScreenModel::runTransfer(QString email, QString password, QString installId) {
    const Lifetime::Token life = _lifetime.token();
    setBusy(true);
    auto asking = _account.login(email, password, true, installId);
    const GwOutcome<Json> answer = co_await std::move(asking);
    if (life.ended()) co_return;
    if (answer && flagOr(answer.value(), "success", false)) {
        auto saving = _credentials.saveQuietly(_remember, email, password);
        co_await std::move(saving);
        if (life.ended()) co_return;
        setBusy(false);
        if (_onLoginSuccess) _onLoginSuccess();
        co_return;
    }
    if (answer) {
        const QString inline_ = codeText(wholeNumberOr(answer.value(), "code", 0));
        Q_EMIT message(inline_.isEmpty() ? AppLocalizations().loginFailed() : inline_);
    } else {
        Q_EMIT message(AppLocalizations().loginFailed() + u": "_s + answer.error().toString());
    }
    setBusy(false);
}

// Stores no credentials and leaves the pending fields alone. A gateway error and a refusal without
// words in codeText() both show the same "guest unavailable" text.
QCoro::Task<> LoginScreenModel::runGuest() {
    const Lifetime::Token life = _lifetime.token();
    setBusy(true);
    auto asking = _account.guest();
    const GwOutcome<Json> answer = co_await std::move(asking);
    if (life.ended()) co_return;
    if (answer && flagOr(answer.value(), "success", false)) {
        setBusy(false);
        if (_onLoginSuccess) _onLoginSuccess();
        co_return;
    }
    const QString inline_ = answer ? codeText(wholeNumberOr(answer.value(), "code", 0)) : QString();
    Q_EMIT message(inline_.isEmpty() ? loginTexts().guestUnavailable : inline_);
    setBusy(false);
}

void LoginScreenModel::setBusy(bool busy) {
    if (_busy == busy) return;
    _busy = busy;
    Q_EMIT busyChanged();
}

void LoginScreenModel::setRepairing(bool repairing) {
    if (_repairing == repairing) return;
    _repairing = repairing;
    Q_EMIT repairingChanged();
}
