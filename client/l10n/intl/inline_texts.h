#pragma once

// The screens and notices that keep their own texts rather than catalogue
// keys are written in four languages; the message locale's prefix chooses
// among them, and every other language (Persian included) reads English.

#include <QString>

template <class T>
[[nodiscard]] const T &inlineText(const QString &localeName, const T &en, const T &ja, const T &ru, const T &zh) {
    using namespace Qt::StringLiterals;
    if (localeName.startsWith(u"zh"_s)) return zh;
    if (localeName.startsWith(u"ja"_s)) return ja;
    if (localeName.startsWith(u"ru"_s)) return ru;
    return en;
}
