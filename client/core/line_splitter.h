#pragma once

// Bytes of the engine socket to lines of UTF-8: every byte is checked strictly
// (a malformed sequence is an error of the stream, never replaced), and the
// lines are cut at "\n", "\r\n" or "\r". No line is converted: the lines go
// to the JSON parser, which reads UTF-8. Text after the last break is kept
// until more bytes arrive or the input ends.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class LineSplitter {
public:
    // A partial line longer than this is dropped with an error: the engine's
    // longest replies (configurations, connection lists) stay far below it.
    static constexpr qsizetype maxLineBytes = 64 * 1024 * 1024;

    struct Chunk {
        QList<QByteArray> lines;
        std::optional<QString> error;  // the chunk's bytes were not valid UTF-8, or a line overflowed
    };

    Chunk feed(QByteArray bytes);
    // The end of input: the text after the last break, when there is any. A
    // character cut short by the end is dropped.
    QList<QByteArray> finish();

private:
    // Bytes after the last break. Its last `_unchecked` bytes are the start
    // of a character whose rest has not arrived yet; they are checked with
    // the bytes that complete them.
    QByteArray _pending;
    qsizetype _unchecked = 0;
};
