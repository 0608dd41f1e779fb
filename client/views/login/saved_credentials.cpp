/*
 * Keeps the remembered sign-in in two places: the flag and the e-mail in the preferences, the
 * password in the secure store. load() reads it back and carries over a password still held under
 * the old preferences key; saveQuietly() writes or clears the whole set, and forget() is its
 * clearing case. A refused write is logged and not returned to the caller.
 */
#include "views/login/saved_credentials.h"

#include "common/common_print.h"
#include "controller/boot_account.h"
#include "platform/preferences_store.h"
#include "platform/secure_storage.h"

using namespace Qt::StringLiterals;

namespace {

const QString kRemember = u"login_remember"_s;
const QString kEmail = u"login_email"_s;
const QString kLegacyPassword = u"login_password"_s;
const QString kSecurePassword = u"login_password_secure"_s;

void warn(const QString &what) {
    CommonPrint::instance().log(u"save credentials failed: "_s + what, LogLevel::warning);
}

}  // namespace

QCoro::Task<std::optional<RememberedLogin>> SavedCredentials::load() {
    const bool remember = _prefs.getBool(kRemember).value_or(false);
    // Read before the removal below, which runs at each load, even when nothing is to be
    // remembered.
    std::optional<QString> legacy = _prefs.getString(kLegacyPassword);
    if (!_prefs.remove(kLegacyPassword))
        CommonPrint::instance().log(u"the old stored password could not be removed"_s, LogLevel::warning);
    if (!remember) co_return std::nullopt;
    RememberedLogin out;
    out.email = _prefs.getString(kEmail).value_or(QString());
    auto reading = _secrets.read(kSecurePassword);
    const auto stored = co_await std::move(reading);
    // A failed read leaves the password empty, and the e-mail is still returned.
    if (stored) out.password = stored.value();
    // The old value counts only when the secure store gave no password, so a newer one wins. It is
    // returned even if the store refuses it, so the form is still filled this time.
    if (out.password.isEmpty() && legacy && !legacy->isEmpty()) {
        out.password = *legacy;
        auto writing = _secrets.write(kSecurePassword, *legacy);
        if (!(co_await std::move(writing))) warn(u"the secure store refused the password"_s);
    }
    co_return out;
}

QCoro::Task<> SavedCredentials::forget() {
    auto saving = saveQuietly(false, {}, {});
    co_await std::move(saving);
}

QCoro::Task<> forgetAccountSecrets(BootSession &session, PreferencesStore &prefs, SecureStorage &secrets) {
    auto signingOut = session.clearToken();
    co_await std::move(signingOut);
    // Lives in this coroutine's frame, so it stays alive while forget() is suspended and using it.
    SavedCredentials credentials(prefs, secrets);
    auto forgetting = credentials.forget();
    co_await std::move(forgetting);
}

QCoro::Task<> SavedCredentials::saveQuietly(bool remember, QString email, QString password) {
    if (remember) {
        if (!_prefs.setBool(kRemember, true) || !_prefs.setString(kEmail, email)) warn(u"preferences unwritable"_s);
        auto writing = _secrets.write(kSecurePassword, password);
        if (!(co_await std::move(writing))) warn(u"the secure store refused the password"_s);
    } else {
        if (!_prefs.remove(kRemember) || !_prefs.remove(kEmail)) warn(u"preferences unwritable"_s);
        auto removing = _secrets.remove(kSecurePassword);
        if (!(co_await std::move(removing))) warn(u"the secure store refused the removal"_s);
    }
    // Runs after both branches: a value left under the old key could otherwise be taken up by a
    // later load() that finds no password in the secure store.
    if (!_prefs.remove(kLegacyPassword)) warn(u"preferences unwritable"_s);
}
