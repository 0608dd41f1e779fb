// The installed fonts draw every script the interface speaks: a Japanese, a
// Persian and a Russian label shape without a single missing-glyph box in the
// fonts Qt resolves for them (glyph 0 is the box every font draws for a
// character it lacks).
#include "l10n/intl/messages_all.h"
#include "l10n_test_text.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

struct Shaped {
    QStringList families;
    int glyphs = 0;
    int missing = 0;
};

// Lays the text out as a label does, with the interface's font and Qt's
// fallback per script, and counts the glyphs each resolved font produced.
Shaped shape(const QString &text) {
    QTextLayout layout(text, QGuiApplication::font());
    layout.beginLayout();
    layout.createLine().setLineWidth(100000);
    layout.endLayout();
    Shaped out;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        out.families.append(run.rawFont().familyName());
        for (quint32 glyph : run.glyphIndexes()) {
            ++out.glyphs;
            if (glyph == 0) ++out.missing;
        }
    }
    return out;
}

TEST(FontCoverageTest, EachLanguageShapesWithoutMissingGlyphs) {
    const MessageLookup *fa = findExact(S("fa"));
    ASSERT_NE(fa, nullptr);
    auto persian = [&](const char *key) { return fa->find(S(key))->format({}, PluralCategory::Other); };
    struct Row {
        const char *name;
        QString text;
        const char *family;  // the face that must draw it, where only one installed face can
    };
    const Row rows[] = {
        {"Japanese", S("プロキシ設定を変更しています…（接続済み）"), "Noto Sans CJK"},
        {"Simplified Chinese", S("连接诊断：当前节点无响应"), "Noto Sans CJK"},
        {"Persian", persian("noTrafficHint"), nullptr},
        {"Persian digits and hamza", persian("provisionSubtitle") + persian("connStepData"), nullptr},
        {"Russian", S("Подключение к узлу… ещё раз"), nullptr},
    };
    for (const Row &row : rows) {
        const Shaped shaped = shape(row.text);
        EXPECT_GT(shaped.glyphs, 0) << row.name;
        EXPECT_EQ(shaped.missing, 0) << row.name << " in " << shaped.families.join(S(", ")).toStdString();
        if (row.family) {
            EXPECT_TRUE(shaped.families.join(u',').contains(S(row.family)))
                << row.name << " in " << shaped.families.join(S(", ")).toStdString();
        }
    }
}

// The check itself: a character no installed font has comes out as glyph 0.
TEST(FontCoverageTest, AMissingCharacterIsSeen) {
    const Shaped shaped = shape(QString::fromUcs4(U"\U000F0000"));
    EXPECT_GT(shaped.missing, 0);
}

// The faces the interface relies on are installed.
TEST(FontCoverageTest, TheFacesAreInstalled) {
    const QStringList families = QFontDatabase::families();
    for (const char *family : {"Noto Sans", "Noto Sans Arabic", "Noto Naskh Arabic", "Noto Sans CJK JP"})
        EXPECT_TRUE(families.contains(S(family))) << family;
}

}  // namespace
