#include "views/backup_and_restore/webdav_form.h"

#include "l10n/app_localizations.h"

#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace webdav_form {

Errors check(const QString &address, const QString &account, const QString &password) {
    static const QRegularExpression spoken(u"^https?://"_s);
    // Any other scheme written out ("ftp://", "webdav://", "file:/") is named
    // as the fault; text with no scheme at all is just no address.
    static const QRegularExpression otherScheme(u"^[A-Za-z][A-Za-z0-9+.-]*:/"_s);
    const AppLocalizations texts;
    Errors errors;
    if (spoken.match(address).hasMatch()) {
        if (QUrl(address, QUrl::StrictMode).host().isEmpty()) errors.address = texts.addressTip();
    } else if (otherScheme.match(address).hasMatch() && !address.startsWith(u"http"_s, Qt::CaseInsensitive)) {
        errors.address = texts.addressSchemeTip();
    } else {
        errors.address = texts.addressTip();
    }
    if (account.isEmpty()) errors.account = texts.emptyTip(texts.account());
    if (password.isEmpty()) errors.password = texts.emptyTip(texts.password());
    return errors;
}

}  // namespace webdav_form
