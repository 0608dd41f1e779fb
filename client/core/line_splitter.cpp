#include "core/line_splitter.h"

LineSplitter::Chunk LineSplitter::feed(const QByteArray &bytes) {
    Chunk out;
    const QString text = _decoder.decode(bytes);
    if (_decoder.hasError()) {
        // The malformed chunk is dropped whole; decoding starts afresh.
        _decoder = QStringDecoder(QStringDecoder::Utf8);
        out.error = QStringLiteral("FormatException: Invalid UTF-8 byte");
        return out;
    }
    // Only the new text can hold a break: a megabytes-long line arriving in
    // many reads is scanned once, not from its start on every read.
    const qsizetype from = _pending.size();
    _pending += text;
    qsizetype start = 0;
    for (qsizetype i = from; i < _pending.size(); ++i) {
        const QChar c = _pending.at(i);
        if (c != u'\n' && c != u'\r') continue;
        out.lines.push_back(_pending.mid(start, i - start));
        if (c == u'\r' && i + 1 < _pending.size() && _pending.at(i + 1) == u'\n') ++i;
        start = i + 1;
    }
    _pending.remove(0, start);
    // A "\r" at the very end may be the first half of "\r\n"; the next line
    // then starts with "\n" and reads as an empty line, which is skipped.
    if (_pending.size() > maxLineChars) {
        _pending.clear();
        out.error = QStringLiteral("line longer than %1 characters dropped").arg(maxLineChars);
    }
    return out;
}

QStringList LineSplitter::finish() {
    QStringList out;
    if (!_pending.isEmpty()) out.push_back(std::exchange(_pending, {}));
    return out;
}
