#include "views/login/login_texts.h"

#include "l10n/intl/intl_lookup.h"
#include "views/shared/number_text.h"

using namespace Qt::StringLiterals;

LoginTexts loginTexts() {
    using l10n::messageForKey;
    LoginTexts t;
    t.localStorage =
        messageForKey(u"Local storage unavailable: restart the app and try again"_s, u"loginLocalStorage"_s);
    t.clockWrong =
        messageForKey(u"Device clock is wrong: turn on automatic date & time, then try again"_s, u"loginClockWrong"_s);
    t.guestUnavailable = messageForKey(u"Guest mode unavailable"_s, u"loginGuestUnavailable"_s);
    t.guestButton = messageForKey(u"Free trial (Guest)"_s, u"loginGuestButton"_s);
    t.deviceLimitTitle = messageForKey(u"Device limit reached"_s, u"deviceLimitTitle"_s);
    t.signOutDevice = messageForKey(u"Sign out"_s, u"deviceSignOut"_s);
    t.cancel = messageForKey(u"Cancel"_s, u"cancel"_s);
    t.passwordTooShort = messageForKey(u"Password must be at least 8 characters"_s, u"loginPasswordTooShort"_s);
    t.emailTaken = messageForKey(u"This email is already registered. Sign in with it, or use another address."_s,
                                 u"loginEmailTaken"_s);
    return t;
}

QString deviceLimitBodyText(qint64 limit) {
    const QString n = numberText(limit);
    return l10n::pluralForKey(limit, u"deviceLimitBody"_s, {n},
                              u"This account uses "_s + n + u" device. Sign it out so you can log in here:"_s,
                              u"This account uses "_s + n +
                                  u" devices. Pick one to sign out so you can log in here:"_s);
}
