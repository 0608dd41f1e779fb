#pragma once

// Bytes of the engine socket to lines of UTF-8: every byte is checked strictly
// (a malformed sequence is never replaced), and the lines are cut at "\n",
// "\r\n" or "\r". A line with a malformed sequence is dropped and reported in
// its place; the lines around it, in the same read or not, are delivered as
// if it had never come. No line is converted: the lines go to the JSON
// parser, which reads UTF-8. Text after the last break is kept until more
// bytes arrive or the input ends.

#include <QByteArray>
#include <QList>
#include <QString>

class LineSplitter {
public:
    // A partial line longer than this is dropped with an error: the engine's
    // longest replies (configurations, connection lists) stay far below it.
    static constexpr qsizetype maxLineBytes = 64 * 1024 * 1024;

    // A line dropped as malformed or overlong, reported after the first
    // `after` lines of its chunk.
    struct Dropped {
        qsizetype after = 0;
        QString error;
    };
    struct Chunk {
        QList<QByteArray> lines;
        QList<Dropped> dropped;
    };

    Chunk feed(QByteArray bytes);
    // The end of input: the text after the last break, when there is any. A
    // character cut short by the end is dropped.
    QList<QByteArray> finish();

    // The size of the buffer kept between reads.
    [[nodiscard]] qsizetype heldBytes() const { return _pending.capacity(); }

private:
    // Drops the line after the last break, which is malformed or too long,
    // and skips its bytes still to come.
    void dropPending(Chunk &out, QString error);

    // Bytes after the last break. Its last `_unchecked` bytes are the start
    // of a character whose rest has not arrived yet; they are checked with
    // the bytes that complete them.
    QByteArray _pending;
    qsizetype _unchecked = 0;
    // The line after the last break was dropped: its bytes are skipped up to
    // its break.
    bool _skipping = false;
};
