#include "views/shared/number_text.h"

#include "common/num_ext.h"
#include "l10n/intl/intl_lookup.h"

#include <QLocale>

using namespace Qt::StringLiterals;

QString numberText(qint64 value) { return QLocale(l10n::currentLocaleName()).toString(value); }

QString figureText(double value, int decimals) { return l10n::figuresLocale().toString(value, 'f', decimals); }

QString percentText(double percent, int decimals) {
    const QLocale locale = l10n::figuresLocale();
    return locale.toString(percent, 'f', decimals) + locale.percent();
}

QString unitText(const QString &figure, const QString &unit) {
    if (l10n::figuresLocale().textDirection() != Qt::RightToLeft) return localDigits(figure) + unit;
    // Digits are weak in the bidirectional order: glued to a Latin unit they
    // join its left-to-right run and the unit comes first in the reading. A
    // space parts them, and the opening mark makes a text that holds only the
    // figure read right to left. The closing mark ends the unit's run, so the
    // figure of whatever follows in a sentence ("· ۳ روز پیش") is not drawn
    // into it.
    return u"\u200F"_s + localDigits(figure) + u" "_s + unit + u"\u200F"_s;
}

QString localDigits(const QString &text) {
    const QLocale locale = l10n::figuresLocale();
    const QString zero = locale.zeroDigit();
    if (zero == u"0" && locale.decimalPoint() == u".") return text;
    const auto isDigit = [&text](qsizetype i) { return i >= 0 && i < text.size() && text.at(i).isDigit(); };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= u'0' && c <= u'9')
            out += zero.size() == 1 ? QString(QChar(zero.at(0).unicode() + (c.unicode() - u'0')))
                                    : locale.toString(c.unicode() - u'0');
        else if (c == u'.' && isDigit(i - 1) && isDigit(i + 1)) out += locale.decimalPoint();
        else out += c;
    }
    return out;
}

QString trafficText(double bytes, const QString &perSecond) {
    const TrafficShow shown = NumExt::traffic(bytes);
    return unitText(shown.value, shown.unit + perSecond);
}
