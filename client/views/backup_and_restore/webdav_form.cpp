/*
 * Checks the three fields independently, so a form with several wrong entries gets a message for
 * each; an account or password of spaces alone counts as filled.
 */
#include "views/backup_and_restore/webdav_form.h"

#include "common/string_ext.h"
#include "l10n/app_localizations.h"

namespace webdav_form {

Errors check(const QString &address, const QString &account, const QString &password) {
    const AppLocalizations texts;
    Errors errors;
    if (!StringExtension::isUrl(address)) errors.address = texts.addressTip();
    if (account.isEmpty()) errors.account = texts.emptyTip(texts.account());
    if (password.isEmpty()) errors.password = texts.emptyTip(texts.password());
    return errors;
}

}  // namespace webdav_form
