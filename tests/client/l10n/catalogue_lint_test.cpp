// Lints every catalogue built into the program. The build already checks the
// key set, the order and the template arguments; these read the catalogues the
// way the program does.
#include "l10n/intl/messages_all.h"
#include "l10n/message_schema.h"
#include "l10n_test_text.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

QList<const MessageLookup *> builtCatalogues() {
    QList<const MessageLookup *> out;
    // A name without a catalogue behind it is skipped, so the loops below never meet a null
    // pointer.
    for (const QString &name : catalogueLocaleNames())
        if (const MessageLookup *lookup = findExact(name)) out.append(lookup);
    return out;
}

// Distinct sentinels, so each argument can be found in the output.
QStringList sentinels(const RoutineSpec &spec) {
    QStringList args;
    // The first argument of a plural message is its count and must be a number, so it becomes "7".
    // Any other argument becomes its own name in guillemets, such as «name», which ordinary text
    // is unlikely to contain.
    for (qsizetype i = 0; i < spec.args.size(); ++i)
        args.append(spec.plural && i == 0 ? QString::number(7 + i) : S("«%1»").arg(spec.args.at(i)));
    return args;
}

TEST(CatalogueLintTest, ShapeIsTheSchemas) {
    // These totals and positions are pinned on purpose: adding, removing or moving a message means
    // updating them here.
    EXPECT_EQ(messageKeys().size(), 877);
    EXPECT_EQ(routineSpecs().size(), 35);
    EXPECT_EQ(routineSpecs().first().key, u"addProfileFromLinkDone");
    EXPECT_EQ(routineSpecs().last().key, u"hotkeyNotRegistered");
    EXPECT_EQ(messageKeys().indexOf(S("pasteFromClipboard")), 515);
    for (const MessageLookup *lookup : builtCatalogues()) {
        EXPECT_EQ(lookup->size(), 877) << lookup->localeName().toStdString();
        for (const QString &key : messageKeys()) {
            const Message *m = lookup->find(key);
            // ASSERT, because the pointer is used on the next line.
            ASSERT_NE(m, nullptr) << lookup->localeName().toStdString() << " " << key.toStdString();
            // A message is simple exactly when the schema has no routine for it, that is, when it
            // takes no arguments or plural count.
            EXPECT_EQ(m->isSimple(), routineSpec(key) == nullptr) << key.toStdString();
        }
    }
}

TEST(CatalogueLintTest, NoTextIsEmpty) {
    for (const MessageLookup *lookup : builtCatalogues()) {
        for (const QString &key : messageKeys()) {
            const RoutineSpec *spec = routineSpec(key);
            // Only the Other form is formatted here. The arguments are filled in, so for a
            // template this checks the finished text.
            const QString text =
                lookup->find(key)->format(spec ? sentinels(*spec) : QStringList{}, PluralCategory::Other);
            EXPECT_FALSE(text.trimmed().isEmpty()) << lookup->localeName().toStdString() << " " << key.toStdString();
        }
    }
}

TEST(CatalogueLintTest, TemplatesKeepTheirArguments) {
    for (const MessageLookup *lookup : builtCatalogues()) {
        for (const RoutineSpec &spec : routineSpecs()) {
            const QString key = spec.key.toString();
            const QStringList args = sentinels(spec);
            // A placeholder that a translator dropped or misspelled leaves its sentinel out of the
            // result.
            const QString text = lookup->find(key)->format(args, PluralCategory::Other);
            for (const QString &arg : args)
                EXPECT_TRUE(text.contains(arg))
                    << lookup->localeName().toStdString() << " " << key.toStdString() << " lost " << arg.toStdString();
        }
    }
}

// The Chinese catalogues keep these names in English. The catalogues added
// after them keep their own sets, which their lints check.
TEST(CatalogueLintTest, ChineseTranslationsDifferFromEnglishExceptNames) {
    // The rule works both ways: these keys must equal the English text, and every other key must
    // differ from it.
    const QSet<QString> sameEverywhere = {S("appBrand"), S("fallback"), S("providerCloudflare"), S("url")};
    const MessageLookup *en = findExact(S("en"));
    ASSERT_NE(en, nullptr);
    for (const char *name : {"zh_CN", "zh_TW"}) {
        const MessageLookup *lookup = findExact(S(name));
        // A build may leave out a Chinese catalogue, and then there is nothing to compare.
        if (!lookup) continue;
        for (const QString &key : messageKeys()) {
            const RoutineSpec *spec = routineSpec(key);
            const QStringList args = spec ? sentinels(*spec) : QStringList{};
            // Both languages get the same arguments, so any difference comes from the wording
            // itself.
            const QString mine = lookup->find(key)->format(args, PluralCategory::Other);
            const QString english = en->find(key)->format(args, PluralCategory::Other);
            if (sameEverywhere.contains(key)) EXPECT_EQ(mine, english) << key.toStdString();
            else EXPECT_NE(mine, english) << lookup->localeName().toStdString() << " " << key.toStdString();
        }
    }
}

TEST(CatalogueLintTest, EnglishTextsKeepTheirTypography) {
    const MessageLookup *en = findExact(S("en"));
    ASSERT_NE(en, nullptr);
    // The keys used below take no arguments, so an empty list is enough.
    auto text = [&](const char *key) { return en->find(S(key))->format({}, PluralCategory::Other); };
    EXPECT_EQ(text("ago"), S(" Ago"));
    // The leading blank is part of the text, as these words follow a number directly.
    EXPECT_EQ(text("daysUnit"), S(" days"));
    EXPECT_EQ(text("autoPausedPinned"), S("Paused · you pinned a node"));
    EXPECT_EQ(text("connecting"), S("Connecting..."));
    // Six line breaks make seven lines.
    EXPECT_EQ(text("rescueWhenBody").count(u'\n'), 6);
    EXPECT_EQ(text("rescueOk").count(u'\n'), 1);
    EXPECT_EQ(text("inviteInfo").count(u'\n'), 2);
    // This looks for a backslash followed by the letter n, which would mean that the line break
    // was escaped twice.
    EXPECT_FALSE(text("rescueOk").contains(S("\\n")));
    // For these keys the English text is the key itself, in lower case.
    for (const char *key : {"none", "redo", "tip", "undo"}) EXPECT_EQ(text(key), S(key));
}

}  // namespace
