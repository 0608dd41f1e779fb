/*
 * Cuts a string at the matches of one regular expression: the text between matches becomes plain
 * runs and each match an emoji run, so the runs joined in order give back the input.
 */
#include "widgets/emoji_runs.h"

#include <QRegularExpression>

namespace {

const QRegularExpression &emojiPattern() {
    // One emoji element: a pictograph with an optional presentation selector or
    // skin-tone modifier and an optional tag sequence (subdivision flags).
    static const QString element =
        QStringLiteral("(?:\\p{Extended_Pictographic}|\\p{Emoji_Presentation})(?:\\x{FE0F}|\\p{Emoji_Modifier})?"
                       "(?:[\\x{E0020}-\\x{E007E}]+\\x{E007F})?");
    // Regional indicators also have emoji presentation, so the pair is tried first; otherwise a
    // flag would split into two matches.
    static const QRegularExpression re(QStringLiteral("\\p{Regional_Indicator}\\p{Regional_Indicator}"
                                                      "|[#*0-9]\\x{FE0F}?\\x{20E3}|") +
                                       element + QStringLiteral("(?:\\x{200D}") + element + QStringLiteral(")*"));
    return re;
}

}  // namespace

QList<EmojiRun> emojiRuns(const QString &text) {
    QList<EmojiRun> runs;
    qsizetype last = 0;
    auto it = emojiPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // Back-to-back emoji leave no gap, as the second starts at `last`, so no plain run is
        // added.
        if (m.capturedStart() > last) runs.append({text.mid(last, m.capturedStart() - last), false});
        runs.append({m.captured(), true});
        last = m.capturedEnd();
    }
    if (last < text.size()) runs.append({text.mid(last), false});
    return runs;
}
