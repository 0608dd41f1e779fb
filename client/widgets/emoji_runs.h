#pragma once

#include <QList>
#include <QString>

// A piece of text that is drawn either in the text font or in the emoji font.
struct EmojiRun {
    QString text;
    bool emoji = false;
    bool operator==(const EmojiRun &) const = default;
};

// Splits text into plain and emoji runs, left to right; no empty runs. Emoji
// sequences (modifiers, joiners, flags, keycaps, tags) stay whole, and adjacent
// emoji give adjacent emoji runs.
QList<EmojiRun> emojiRuns(const QString &text);
