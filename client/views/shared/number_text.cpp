#include "views/shared/number_text.h"

#include "common/num_ext.h"
#include "l10n/intl/intl_lookup.h"

#include <QLocale>

using namespace Qt::StringLiterals;

QString numberText(qint64 value) { return QString::number(value); }

QString figureText(double value, int decimals) { return QString::number(value, 'f', decimals); }

QString percentText(double percent, int decimals) { return QString::number(percent, 'f', decimals) + u'%'; }

QString unitText(const QString &figure, const QString &unit) {
    if (l10n::figuresLocale().textDirection() != Qt::RightToLeft) return figure + unit;
    // Digits are weak in the bidirectional order: glued to a Latin unit they
    // join its left-to-right run and the unit comes first in the reading. A
    // space parts them, and the opening mark makes a text that holds only the
    // figure read right to left. The closing mark ends the unit's run, so the
    // figure of whatever follows in a sentence ("· 3 روز پیش") is not drawn
    // into it.
    return u"\u200F"_s + figure + u" "_s + unit + u"\u200F"_s;
}

QString trafficText(double bytes, const QString &perSecond) {
    const TrafficShow shown = NumExt::traffic(bytes);
    return unitText(shown.value, shown.unit + perSecond);
}
