/*
 * Brings locale codes into one canonical form and converts between a Locale and its underscore
 * text. Two fixed tables replace deprecated language and country codes, and Locale::name applies
 * both, so that old and new spellings of a locale end in the same name. fromSettingText only
 * splits the text and keeps the codes as written; they become canonical later, when a name is
 * built.
 */
#include "l10n/locale.h"

#include <QHash>

namespace {

// The deprecated language subtags of the IANA Language Subtag Registry with
// their preferred values.
const QHash<QString, QString> &deprecatedLanguages() {
    // The lambda runs once, on the first call; later calls share the finished table.
    static const QHash<QString, QString> table = [] {
        static constexpr const char *pairs[][2] = {
            {"in", "id"},   {"iw", "he"},   {"ji", "yi"},   {"jw", "jv"},   {"mo", "ro"},   {"aam", "aas"},
            {"adp", "dz"},  {"aue", "ktz"}, {"ayx", "nun"}, {"bgm", "bcg"}, {"bjd", "drl"}, {"ccq", "rki"},
            {"cjr", "mom"}, {"cka", "cmr"}, {"cmk", "xch"}, {"coy", "pij"}, {"cqu", "quh"}, {"drh", "khk"},
            {"drw", "prs"}, {"gav", "dev"}, {"gfx", "vaj"}, {"ggn", "gvr"}, {"gti", "nyc"}, {"guv", "duz"},
            {"hrr", "jal"}, {"ibi", "opa"}, {"ilw", "gal"}, {"jeg", "oyb"}, {"kgc", "tdf"}, {"kgh", "kml"},
            {"koj", "kwv"}, {"krm", "bmf"}, {"ktr", "dtp"}, {"kvs", "gdj"}, {"kwq", "yam"}, {"kxe", "tvd"},
            {"kzj", "dtp"}, {"kzt", "dtp"}, {"lii", "raq"}, {"lmm", "rmx"}, {"meg", "cir"}, {"mst", "mry"},
            {"mwj", "vaj"}, {"myt", "mry"}, {"nad", "xny"}, {"ncp", "kdz"}, {"nnx", "ngv"}, {"nts", "pij"},
            {"oun", "vaj"}, {"pcr", "adx"}, {"pmc", "huw"}, {"pmu", "phr"}, {"ppa", "bfy"}, {"ppr", "lcq"},
            {"pry", "prt"}, {"puz", "pub"}, {"sca", "hle"}, {"skk", "oyb"}, {"tdu", "dtp"}, {"thc", "tpo"},
            {"thx", "oyb"}, {"tie", "ras"}, {"tkk", "twm"}, {"tlw", "weo"}, {"tmp", "tyj"}, {"tne", "kak"},
            {"tnf", "prs"}, {"tsf", "taj"}, {"uok", "ema"}, {"xba", "cax"}, {"xia", "acn"}, {"xkh", "waw"},
            {"xsj", "suj"}, {"ybd", "rki"}, {"yma", "lrr"}, {"ymt", "mtm"}, {"yos", "zom"}, {"yuu", "yug"},
        };
        QHash<QString, QString> t;
        // Lookups take a single step, so each code must map straight to its final value; no
        // replacement here is itself a deprecated code.
        for (const auto &p : pairs) t.insert(QString::fromLatin1(p[0]), QString::fromLatin1(p[1]));
        return t;
    }();
    return table;
}

const QHash<QString, QString> &deprecatedCountries() {
    static const QHash<QString, QString> table = {
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    return table;
}

}  // namespace

// A code that is not in the table comes back unchanged. The comparison is case-sensitive: "iw"
// gives "he", but "IW" stays "IW".
QString canonicalLanguageCode(const QString &code) { return deprecatedLanguages().value(code, code); }

QString canonicalCountryCode(const QString &code) { return deprecatedCountries().value(code, code); }

// Joins language, script and country in that order, so language "iw" with country "IL" gives
// "he_IL". Empty parts are left out like absent ones, which avoids a doubled or trailing
// underscore.
QString Locale::name() const {
    QString out = canonicalLanguageCode(language);
    if (script && !script->isEmpty()) out += u'_' + *script;
    if (country && !country->isEmpty()) out += u'_' + canonicalCountryCode(*country);
    return out;
}

std::optional<Locale> Locale::fromSettingText(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    // Empty parts are kept: "" gives a locale with an empty language, and "zh_" one whose country
    // is set but empty, a case that loading treats differently from no country.
    const QStringList parts = text->split(u'_');
    switch (parts.size()) {
    case 1:
        return Locale{parts[0], std::nullopt, std::nullopt};
    // Of two parts the second is always taken as the country; a script is read only from the
    // three-part form, as in "zh_Hant_TW".
    case 2:
        return Locale{parts[0], std::nullopt, parts[1]};
    case 3:
        return Locale{parts[0], parts[1], parts[2]};
    // Four or more parts give no locale at all, not a shortened one.
    default:
        return std::nullopt;
    }
}
