#include "views/backup_and_restore/webdav_form.h"

#include "l10n/app_localizations.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace webdav_form {

Errors check(const QString &address, const QString &account, const QString &password) {
    static const QRegularExpression scheme(u"^(http|https|ftp)://"_s);
    const AppLocalizations texts;
    Errors errors;
    if (address.isEmpty() || !scheme.match(address).hasMatch()) errors.address = texts.addressTip();
    if (account.isEmpty()) errors.account = texts.emptyTip(texts.account());
    if (password.isEmpty()) errors.password = texts.emptyTip(texts.password());
    return errors;
}

}  // namespace webdav_form
