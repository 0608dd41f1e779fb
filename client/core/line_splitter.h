#pragma once

// Bytes of the engine socket to lines: a strict UTF-8 decoder (a malformed
// sequence is an error of the stream, never replaced) and a splitter that
// cuts at "\n", "\r\n" or "\r". Text after the last break is kept until more
// bytes arrive or the input ends.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <optional>

class LineSplitter {
public:
    // A partial line longer than this is dropped with an error: the engine's
    // longest replies (connection lists) stay far below it.
    static constexpr qsizetype maxLineChars = 64 * 1024 * 1024;

    struct Chunk {
        QStringList lines;
        std::optional<QString> error;  // the chunk's bytes were not valid UTF-8, or a line overflowed
    };

    Chunk feed(const QByteArray &bytes);
    // The end of input: the text after the last break, when there is any.
    QStringList finish();

private:
    QStringDecoder _decoder{QStringDecoder::Utf8};
    QString _pending;
};
