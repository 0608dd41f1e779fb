/*
 * Picks the notice texts for a region without service from the locale's language part, and for
 * Chinese also from its script and country parts, which choose the characters. Languages without a
 * branch of their own and an empty locale get English. The country argument only extends the title
 * and has no say in the language.
 */
#include "views/boot/region_texts.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Chinese is written in Traditional characters for the Hant script, and in
// Taiwan, Hong Kong and Macau when no script is named.
bool traditionalChinese(const QStringList &parts) {
    // Part 0 is the language, so the search for a script starts at 1.
    for (qsizetype i = 1; i < parts.size(); ++i)
        if (parts[i].compare(u"Hant"_s, Qt::CaseInsensitive) == 0) return true;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString country = parts[i].toUpper();
        if (country == u"TW"_s || country == u"HK"_s || country == u"MO"_s) return true;
    }
    return false;
}

}  // namespace

RegionTexts regionUnavailableTexts(const QString &localeName, const QString &country) {
    QString name = localeName;
    // Both "zh-Hant-TW" and "zh_Hant_TW" give zh, Hant, TW; replace changes its string in place,
    // hence the copy.
    const QStringList parts = name.replace(u'-', u'_').split(u'_', Qt::SkipEmptyParts);
    const QString language = parts.isEmpty() ? QString() : parts.first().toLower();
    RegionTexts t;
    bool chinese = false;
    if (language == u"zh"_s) {
        chinese = true;
        if (traditionalChinese(parts))
            t = {u"此地區暫時無法使用"_s, u"我們會定期重新檢查。切換網路後也可以立即重試。"_s, u"重新檢查"_s};
        else t = {u"此地区暂不可用"_s, u"我们会定期重新检查。切换网络后也可以立即重试。"_s, u"重新检查"_s};
    } else if (language == u"ru"_s) {
        t = {u"Сервис недоступен в этом регионе"_s,
             u"Мы регулярно проверяем доступность. После смены сети можно проверить сразу."_s, u"Проверить снова"_s};
    } else if (language == u"ja"_s) {
        t = {u"この地域ではサービスを利用できません"_s,
             u"定期的に再確認します。ネットワークを切り替えた後はすぐに再試行できます。"_s, u"再確認"_s};
    } else if (language == u"fa"_s) {
        // Four zero-width non-joiners keep the word parts apart without a space.
        t = {u"این سرویس در این منطقه در دسترس نیست"_s,
             u"دسترسی را به\u200Cطور دوره\u200Cای بررسی می\u200Cکنیم. پس از تغییر شبکه نیز می\u200Cتوانید فوراً دوباره "
             u"بررسی کنید."_s,
             u"بررسی دوباره"_s};
    } else {
        t = {u"Service unavailable in this region"_s,
             u"We will check again automatically. You can also retry after changing networks."_s, u"Check again"_s};
    }
    if (!country.isEmpty()) {
        // Chinese titles take full-width brackets without a space; with DE the English title ends
        // in "region (DE)".
        if (chinese) t.title += u"（"_s + country + u"）"_s;
        else t.title += u" ("_s + country + u')';
    }
    return t;
}
