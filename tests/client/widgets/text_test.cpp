/*
 * Checks the widgets' text helpers: cutting a string into emoji and plain runs, wrapping those
 * runs in rich text, telling whether a label is cut, and measuring text at a given scale. Each
 * test builds its own input, and a Measure's layout count belongs to that object, so the tests
 * need no order. The font test at the end works differently: it asks Qt which installed or loaded
 * face really answers a request, so its result depends on the fonts the test program can reach.
 */
#include "widgets/color_ext_qml.h"
#include "widgets/emoji_runs.h"
#include "widgets/measure.h"

#include <QFont>
#include <QFontInfo>

#include <gtest/gtest.h>

#include <limits>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

TEST(EmojiRunsTest, SplitsTextAndEmoji) {
    struct Case {
        const char *name;
        QString text;
        QList<EmojiRun> runs;
    };
    // Each emoji is a run of its own, so two neighbours give two runs, but code points that form
    // one picture stay together: the two letters of a flag, a thumb and its skin tone, a joiner
    // sequence. A digit is plain text in "01" and part of an emoji only as a keycap.
    const Case cases[] = {
        {"no emoji", u8("Tokyo 01"), {{u8("Tokyo 01"), false}}},
        {"single emoji", u8("😀"), {{u8("😀"), true}}},
        {"adjacent emoji", u8("😀😁"), {{u8("😀"), true}, {u8("😁"), true}}},
        {"flag between words", u8("JP 🇯🇵 Tokyo"), {{u8("JP "), false}, {u8("🇯🇵"), true}, {u8(" Tokyo"), false}}},
        {"skin tone stays whole", u8("a👍🏽"), {{u8("a"), false}, {u8("👍🏽"), true}}},
        {"joiner sequence stays whole", u8("👩‍💻x"), {{u8("👩‍💻"), true}, {u8("x"), false}}},
        {"keycap", u8("1️⃣ one"), {{u8("1️⃣"), true}, {u8(" one"), false}}},
        {"empty", QString(), {}},
    };
    for (const auto &c : cases) EXPECT_EQ(emojiRuns(c.text), c.runs) << c.name;
}

TEST(EmojiRunsTest, RichTextEscapesOutsideText) {
    const QString html = ColorExtQml::emojiRichText(u8("<b>x</b> 😀"), QStringLiteral("Noto Color Emoji"));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("font-family:'Noto Color Emoji'")));
}

TEST(TooltipTextTest, CutOnlyWhenNarrowerThanTheText) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An infinite or NaN width means no usable limit, so nothing counts as cut.
    EXPECT_FALSE(ColorExtQml::isCut(inf, 100));
    EXPECT_FALSE(ColorExtQml::isCut(nan, 100));
    EXPECT_FALSE(ColorExtQml::isCut(100, nan));
    EXPECT_FALSE(ColorExtQml::isCut(100, 100));  // exactly as wide
    EXPECT_TRUE(ColorExtQml::isCut(99, 100));
}

TEST(MeasureTest, HeightsAreLaidOutOncePerMeasure) {
    Measure m(1.0);
    const double h = m.bodyMediumHeight();
    EXPECT_EQ(h, 20);
    // The second call must be served from the cache: the count stays at 1 until another style is
    // asked for.
    EXPECT_EQ(m.bodyMediumHeight(), h);
    EXPECT_EQ(m.layoutCount(), 1);
    (void)m.titleSmallHeight();
    EXPECT_EQ(m.layoutCount(), 2);

    Measure scaled(1.4);
    EXPECT_DOUBLE_EQ(scaled.bodyMediumHeight(), 28);
    EXPECT_EQ(scaled.layoutCount(), 1);
}

TEST(MeasureTest, TextSizeCountsLinesAndWidth) {
    Measure m(1.0);
    const QSizeF one = m.computeTextSize(QStringLiteral("abc"), QStringLiteral("bodyMedium"));
    const QSizeF two = m.computeTextSize(QStringLiteral("abc\nabcdef"), QStringLiteral("bodyMedium"));
    // The last argument caps the lines: two lines of 20 give 40, capped to one they give 20.
    const QSizeF capped = m.computeTextSize(QStringLiteral("abc\nabcdef"), QStringLiteral("bodyMedium"), 1);
    EXPECT_EQ(one.height(), 20);
    EXPECT_EQ(two.height(), 40);
    EXPECT_EQ(capped.height(), 20);
    EXPECT_GT(two.width(), one.width());
}

}  // namespace

// The interface asks for extra-light, regular, medium, semi-bold and bold
// faces, in Latin and Cyrillic (Noto Sans) and in the Arabic script (Persian):
// each weight is drawn by a face of that weight, not faked from another one.
TEST(InterfaceFonts, EveryWeightTheInterfaceUsesHasItsOwnFace) {
    const QString families[] = {QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Arabic")};
    const int weights[] = {200, 400, 500, 600, 700};
    for (const QString &family : families) {
        for (const int weight : weights) {
            QFont font(family);
            font.setWeight(QFont::Weight(weight));
            // QFont holds only the request; QFontInfo tells which face was matched, so a
            // substituted family or weight shows up here.
            const QFontInfo face(font);
            EXPECT_EQ(face.family(), family) << weight;
            EXPECT_EQ(face.weight(), weight) << family.toStdString() << " " << face.styleName().toStdString();
        }
    }
}
