#include "views/shared/number_text.h"

#include "l10n/intl/intl_lookup.h"

#include <QLocale>

QString numberText(qint64 value) { return QLocale(l10n::currentLocaleName()).toString(value); }

QString figureText(double value, int decimals) {
    QLocale locale(l10n::currentLocaleName());
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}
