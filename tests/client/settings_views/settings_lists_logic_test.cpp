// The settings and tools lists' rows under each condition, and the language
// row's names and what its dialog stores.

#include "l10n/app_localizations.h"
#include "views/settings/language_choice.h"
#include "views/settings/settings_rows.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using settings_rows::Conditions;
using settings_rows::Form;

namespace {

// The three flags are positional bools, so swapping two of them still compiles; the order is
// session, developer mode, loopback tool. The last defaults to false, so only the loopback cases
// have to name it.
Conditions conditions(Form form, bool loggedIn, bool developerMode, bool loopbackTool = false) {
    Conditions c;
    c.form = form;
    c.loggedIn = loggedIn;
    c.developerMode = developerMode;
    c.loopbackTool = loopbackTool;
    return c;
}

}  // namespace

// Both sections are computed from the same conditions and compared as whole lists, so a missing,
// extra or misplaced row fails, not only a wrong name.
TEST(SettingsRows, EachFormShowsItsRowsUnderItsConditions) {
    struct Case {
        const char *name;
        Conditions c;
        QStringList settings;
        QStringList other;
    };
    const QStringList settingsBase{u"language"_s,    u"theme"_s,  u"hotkeys"_s,
                                   u"application"_s, u"rescue"_s, u"runtimeLog"_s};
    // A session adds one row, devices, between application and rescue; the rest keeps the order of
    // the base list.
    const QStringList settingsSession{u"language"_s, u"theme"_s,  u"hotkeys"_s,   u"application"_s,
                                      u"devices"_s,  u"rescue"_s, u"runtimeLog"_s};
    // Tools has backupAndRestore after theme and no runtimeLog. The same list is expected with a
    // session and without one, which is how the absence of devices is checked.
    const QStringList tools{u"language"_s, u"theme"_s,       u"backupAndRestore"_s,
                            u"hotkeys"_s,  u"application"_s, u"rescue"_s};
    const QStringList about{u"about"_s};
    const QStringList developer{u"developer"_s, u"about"_s};
    // The loopback cases spell their lists out because that row lands in the middle, between
    // hotkeys and application, in either form.
    const std::vector<Case> cases{
        {"settings, no session", conditions(Form::settings, false, false), settingsBase, about},
        {"settings, a session", conditions(Form::settings, true, false), settingsSession, about},
        {"settings, developer mode", conditions(Form::settings, false, true), settingsBase, developer},
        {"tools never lists devices or the log", conditions(Form::tools, true, false), tools, about},
        {"tools, developer mode", conditions(Form::tools, false, true), tools, developer},
        {"a loopback tool present",
         conditions(Form::settings, false, false, true),
         {u"language"_s, u"theme"_s, u"hotkeys"_s, u"loopback"_s, u"application"_s, u"rescue"_s, u"runtimeLog"_s},
         about},
        {"tools with a loopback tool",
         conditions(Form::tools, false, false, true),
         {u"language"_s, u"theme"_s, u"backupAndRestore"_s, u"hotkeys"_s, u"loopback"_s, u"application"_s, u"rescue"_s},
         about},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settings_rows::settingsSection(c.c), c.settings);
        EXPECT_EQ(settings_rows::otherSection(c.c), c.other);
    }
}

TEST(LanguageChoice, NamesInBothFormsAndTheMarkedOption) {
    // The tools form names a language by the English catalogue's message.
    AppLocalizations::load(Locale{u"en"_s, std::nullopt, std::nullopt});
    struct Case {
        std::optional<QString> locale;
        QString native;
        QString catalogue;
        // The position among the dialog's options: 0 follows the system, -1 marks none.
        int index;
    };
    // The order matters beyond this test: the settings view test clicks option_2 and expects fa to
    // be stored. Codes match whole, so zh_Hant_TW does not fall back to zh_TW at 6 but gives -1.
    const std::vector<Case> cases{
        {std::nullopt, u"Follow system"_s, u"Default"_s, 0},
        {u"en"_s, u"English"_s, u"English"_s, 1},
        {u"fa"_s, u"فارسی"_s, u"fa"_s, 2},
        {u"ja"_s, u"日本語"_s, u"Japanese"_s, 3},
        {u"ru"_s, u"Русский"_s, u"Russian"_s, 4},
        {u"zh_CN"_s, u"简体中文"_s, u"Simplified Chinese"_s, 5},
        {u"zh_TW"_s, u"繁體中文"_s, u"zh_TW"_s, 6},
        // From an older settings file: shown raw, no option marked.
        {u"de"_s, u"de"_s, u"de"_s, -1},
        {u"zh_Hant_TW"_s, u"zh_Hant_TW"_s, u"zh_Hant_TW"_s, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale.value_or(u"(system)"_s).toStdString());
        EXPECT_EQ(language_choice::nativeName(c.locale), c.native);
        EXPECT_EQ(language_choice::catalogueName(c.locale), c.catalogue);
        EXPECT_EQ(language_choice::indexOf(c.locale), c.index);
    }
}

TEST(LanguageChoice, ADismissedDialogKeepsTheLanguageAndTheSystemOptionClearsIt) {
    struct Case {
        const char *name;
        std::optional<QString> current;
        // An invalid variant and one holding nullptr both mean dismissal, while one holding a
        // default QString is the system option. With ja current, the first two keep ja and the
        // third gives nullopt.
        QVariant result;
        std::optional<QString> stored;
    };
    const std::vector<Case> cases{
        {"dismissed keeps a language", u"ja"_s, QVariant(), u"ja"_s},
        {"dismissed keeps following the system", std::nullopt, QVariant(), std::nullopt},
        {"a null result is a dismissal too", u"ru"_s, QVariant::fromValue(nullptr), u"ru"_s},
        {"the system option clears the language", u"ja"_s, QVariant(QString()), std::nullopt},
        {"a language replaces another", u"ja"_s, QVariant(u"fa"_s), u"fa"_s},
        {"a language replaces following the system", std::nullopt, QVariant(u"zh_TW"_s), u"zh_TW"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing optionals tells nullopt from an empty string, so a system choice returned as
        // an empty code would fail here.
        EXPECT_EQ(language_choice::afterDialog(c.current, c.result), c.stored);
    }
}
