// Where a figure and its unit stand in a right-to-left line, as the text
// layout draws them (the reading order, not the stored order).
#include "l10n/app_localizations.h"
#include "views/shared/number_text.h"

#include <QGuiApplication>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void speak(const char *locale) { AppLocalizations::load(*Locale::fromSettingText(QString::fromLatin1(locale))); }

// Where each piece of a line is drawn: the cursor inside it, so a piece
// is one place however the line's runs are ordered.
qreal drawnAt(const QTextLine &line, const QString &text, const QString &piece, qsizetype from = 0) {
    const qsizetype at = text.indexOf(piece, from);
    EXPECT_GE(at, 0) << piece.toStdString();
    return line.cursorToX(int(at + 1));
}

// A Persian reader reads a size and the age after it right to left in this
// order: figure, unit, the age's figure, its words. Glued to the unit, the
// size read unit first; a unit's run that stays open drew the age's figure
// into it, before the unit.
TEST(FigureReadingOrder, ASizeInARightToLeftLineReadsFigureUnitThenWhatFollows) {
    speak("fa");
    const AppLocalizations tr;
    const QString size = trafficText(4.2 * 1024 * 1024);
    const QString age = tr.daysAgo(30);
    EXPECT_EQ(size, u"\u200F4.2 MB\u200F"_s);
    const QString text = size + u"  ·  "_s + age;
    QTextLayout layout(text, QGuiApplication::font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1000);
    layout.endLayout();
    const qreal figure = drawnAt(line, text, u"4.2"_s);
    const qreal unit = drawnAt(line, text, u"MB"_s);
    const qreal ageFigure = drawnAt(line, text, u"30"_s);
    const qreal ageWords = drawnAt(line, text, u"روز"_s);
    EXPECT_GT(figure, unit);
    EXPECT_GT(unit, ageFigure);
    EXPECT_GT(ageFigure, ageWords);
    speak("en");
    EXPECT_EQ(trafficText(4.2 * 1024 * 1024), u"4.2MB"_s);
}

}  // namespace
