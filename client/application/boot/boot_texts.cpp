#include "application/boot/boot_texts.h"

using namespace Qt::StringLiterals;

QString bootLocaleText(const QString &locale, const QString &en, const QString &ja, const QString &ru,
                       const QString &zh) {
    if (locale.startsWith(u"zh"_s)) return zh;
    if (locale.startsWith(u"ja"_s)) return ja;
    if (locale.startsWith(u"ru"_s)) return ru;
    return en;
}
