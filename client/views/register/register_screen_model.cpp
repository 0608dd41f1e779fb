/*
 * Checks the register form, sends its requests as detached coroutines and turns their answers into
 * messages, a countdown or the closing of the screen. The public methods validate first and start
 * a coroutine only when the input passes. The flags for a running request and the countdown both
 * inform the page and block repeated requests. Each coroutine takes a lifetime token before it
 * waits, since the model may go away before the answer arrives.
 */
#include "views/register/register_screen_model.h"

#include "common/clock.h"
#include "common/detached_task.h"
#include "common/json_fields.h"
#include "l10n/app_localizations.h"
#include "views/login/login_texts.h"
#include "views/register/register_account.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;
using namespace pelko::json;

namespace {

constexpr int kCodeWaitSeconds = 60;
constexpr qint64 kEmailTaken = 4007;
constexpr qsizetype kMinimumBindPassword = 8;

// The answer's message as text; empty when it has none.
QString messageOf(const Json &answer) {
    const Json *m = memberOf(answer, "message");
    if (!m || m->is_null()) return {};
    // A message that is not a string is shown as its JSON text, so a number 42 reads "42".
    return m->is_string() ? QString::fromStdString(m->get<std::string>()) : QString::fromStdString(m->dump());
}

}  // namespace

bool isEmailAddress(const QString &email) {
    static const QRegularExpression shape(u"^[A-Za-z0-9_.+-]+@([A-Za-z0-9-]+\\.)+[A-Za-z]{2,}$"_s);
    return shape.match(email).hasMatch();
}

RegisterScreenModel::RegisterScreenModel(RegisterAccount &account, std::function<void()> onLoginSuccess,
                                         QObject *parent)
    : QObject(parent), _account(account), _onLoginSuccess(std::move(onLoginSuccess)),
      _timer(Clock::instance().createTimer([this] { tick(); })) {}

// Defined here because destroying the timer's unique_ptr needs the full ClockTimer type, which the
// header only forward-declares.
RegisterScreenModel::~RegisterScreenModel() = default;

void RegisterScreenModel::start() {
    if (_account.isGuestSession()) setGuestBinding(true);
}

void RegisterScreenModel::sendCode(const QString &email) {
    // The flag covers the wait for the answer and the countdown the time after a code was sent. A
    // failed send starts no countdown, so the user may try again at once.
    if (_sendingCode || _countdown > 0) return;
    const QString e = email.trimmed();
    if (e.isEmpty()) {
        Q_EMIT message(AppLocalizations().enterEmail());
        return;
    }
    if (!isEmailAddress(e)) {
        Q_EMIT message(AppLocalizations().enterEmailAddress());
        return;
    }
    runDetached(runSendCode(e));
}

QCoro::Task<> RegisterScreenModel::runSendCode(QString email) {
    const Lifetime::Token life = _lifetime.token();
    setSendingCode(true);
    auto asking = _account.sendEmailVerify(std::move(email));
    const GwOutcome<Json> answer = co_await std::move(asking);
    // This check must come straight after the wait: once the model's lifetime has ended, no member
    // may be touched and no signal sent.
    if (life.ended()) co_return;
    if (!answer) {
        Q_EMIT message(AppLocalizations().sendFailed() + u": "_s + answer.error().toString());
    } else if (textOr(answer.value(), "status") == u"success"_s) {
        Q_EMIT message(AppLocalizations().codeSent());
        setCountdown(kCodeWaitSeconds);
        _timer->start(std::chrono::seconds(1), true);
    } else {
        const QString text = messageOf(answer.value());
        Q_EMIT message(text.isEmpty() ? AppLocalizations().sendFailed() : text);
    }
    // Cleared only after the countdown is set, so after a success there is no moment in which
    // neither of them blocks sendCode().
    setSendingCode(false);
}

void RegisterScreenModel::tick() {
    // From 60, the first 59 ticks bring the count down to 1; the 60th stops the timer and sets 0,
    // which lets sendCode() work again.
    if (_countdown <= 1) {
        _timer->stop();
        setCountdown(0);
    } else {
        setCountdown(_countdown - 1);
    }
}

void RegisterScreenModel::submit(const QString &email, const QString &code, const QString &password,
                                 const QString &confirm, const QString &invite) {
    if (_busy) return;
    // The passwords are trimmed too, and the trimmed text is what gets checked and sent. Seven
    // characters and a space therefore count as seven, too short for a binding.
    const QString e = email.trimmed(), c = code.trimmed(), p = password.trimmed(), p2 = confirm.trimmed(),
                  i = invite.trimmed();
    if (e.isEmpty() || p.isEmpty()) {
        Q_EMIT message(AppLocalizations().enterEmailPassword());
        return;
    }
    if (!isEmailAddress(e)) {
        Q_EMIT message(AppLocalizations().enterEmailAddress());
        return;
    }
    // Once on, binding stays on for the life of the screen.
    if (!_guestBinding && _account.isGuestSession()) setGuestBinding(true);
    // One value decides both the checks below and the request runSubmit() makes, so the two can't
    // disagree.
    const bool binding = _guestBinding;
    if (binding && c.isEmpty()) {
        Q_EMIT message(AppLocalizations().enterCode());
        return;
    }
    if (binding && p.size() < kMinimumBindPassword) {
        Q_EMIT message(loginTexts().passwordTooShort);
        return;
    }
    if (p != p2) {
        Q_EMIT message(AppLocalizations().passwordMismatch());
        return;
    }
    runDetached(runSubmit(e, c, p, i, binding));
}

QCoro::Task<> RegisterScreenModel::runSubmit(QString email, QString code, QString password, QString invite,
                                             bool binding) {
    const Lifetime::Token life = _lifetime.token();
    setBusy(true);
    // Just a starting value: both branches replace it before it is read.
    GwOutcome<Json> answer = GwOutcome<Json>::success(Json());
    if (binding) {
        auto asking = _account.guestBind(email, code, password);
        answer = co_await std::move(asking);
    } else {
        // An empty invite code is passed as no code at all, not as an empty string.
        auto asking = _account.registerAccount(
            email, code, invite.isEmpty() ? std::nullopt : std::optional<QString>(invite), password);
        answer = co_await std::move(asking);
    }
    if (life.ended()) co_return;
    // Busy ends before the outcome is looked at, so every path below leaves the form ready for
    // another try.
    setBusy(false);
    if (!answer) {
        Q_EMIT message(AppLocalizations().registerFailed() + u": "_s + answer.error().toString());
        co_return;
    }
    // An answer that arrived may still be a refusal; without a true "success" flag the steps below
    // look for the reason.
    if (flagOr(answer.value(), "success", false)) {
        Q_EMIT closeRequested();
        if (_onLoginSuccess) _onLoginSuccess();
        co_return;
    }
    // Codes of panel answers come as numbers or as texts.
    const Json answerCode = valueOr(answer.value(), "code", Json());
    // The text " 4007 " and the number 4007 both give 4007. Text that is no number becomes 0,
    // which is not the code checked below, so the answer's own message is shown.
    const qint64 codeNumber = answerCode.is_string()
                                  ? QString::fromStdString(answerCode.get<std::string>()).trimmed().toLongLong()
                                  : asWholeNumber(answerCode).value_or(0);
    if (codeNumber == kEmailTaken) {
        Q_EMIT message(loginTexts().emailTaken);
        co_return;
    }
    const QString text = messageOf(answer.value());
    Q_EMIT message(text.isEmpty() ? AppLocalizations().registerFailed() : text);
}

void RegisterScreenModel::setBusy(bool busy) {
    if (_busy == busy) return;
    _busy = busy;
    Q_EMIT busyChanged();
}

void RegisterScreenModel::setSendingCode(bool sending) {
    if (_sendingCode == sending) return;
    _sendingCode = sending;
    Q_EMIT sendingCodeChanged();
}

void RegisterScreenModel::setCountdown(int seconds) {
    if (_countdown == seconds) return;
    _countdown = seconds;
    Q_EMIT countdownChanged();
}

void RegisterScreenModel::setGuestBinding(bool binding) {
    if (_guestBinding == binding) return;
    _guestBinding = binding;
    Q_EMIT guestBindingChanged();
}
