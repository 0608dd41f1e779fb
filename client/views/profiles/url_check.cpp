#include "views/profiles/url_check.h"

#include "l10n/app_localizations.h"

#include <QRegularExpression>

namespace ProfileUrlCheck {

QString error(const QString &text) {
    const AppLocalizations texts;
    if (text.isEmpty()) return texts.emptyTip(QString()).trimmed();
    static const QRegularExpression scheme(QStringLiteral("^(http|https|ftp)://"));
    if (!scheme.match(text).hasMatch()) return texts.urlTip(QString()).trimmed();
    return {};
}

}  // namespace ProfileUrlCheck
