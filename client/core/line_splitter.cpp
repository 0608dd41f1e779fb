#include "core/line_splitter.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The bytes at the end that begin a character whose other bytes have not
// arrived yet.
qsizetype cutShortTail(QByteArrayView bytes) {
    const qsizetype n = bytes.size();
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, n); ++back) {
        const auto c = uchar(bytes.at(n - back));
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte
        const qsizetype length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

// The first "\n" or "\r" at or after `from`, or the end. Neither byte occurs
// inside a multi-byte character, so the bytes need no decoding to be cut.
qsizetype nextBreak(const QByteArray &bytes, qsizetype from) {
    const char *begin = bytes.constData();
    const char *at = begin + from;
    const char *end = begin + bytes.size();
    const auto *lf = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)));
    const char *limit = lf ? lf : end;
    const auto *cr = static_cast<const char *>(std::memchr(at, '\r', size_t(limit - at)));
    return (cr ? cr : limit) - begin;
}

// A first line at least this long leaves in the buffer it arrived in (moved,
// not copied): a configuration answer runs to megabytes.
constexpr qsizetype kMoveFrom = 64 * 1024;

}  // namespace

LineSplitter::Chunk LineSplitter::feed(QByteArray bytes) {
    Chunk out;
    const qsizetype before = _pending.size();
    const qsizetype checkFrom = before - _unchecked;
    if (_pending.isEmpty()) _pending = std::move(bytes);
    else _pending.append(bytes);

    const QByteArrayView fresh = QByteArrayView(_pending).sliced(checkFrom);
    const qsizetype tail = cutShortTail(fresh);
    if (!fresh.chopped(tail).isValidUtf8()) {
        // The malformed chunk is dropped whole, with the character an earlier
        // read left open; reading starts afresh after it.
        _pending.truncate(checkFrom);
        _unchecked = 0;
        out.error = QStringLiteral("FormatException: Invalid UTF-8 byte");
        return out;
    }
    _unchecked = tail;

    // Only the new bytes can hold a break: a line of megabytes arriving in
    // many reads is scanned once, not from its start on every read.
    qsizetype start = 0;
    for (qsizetype at = nextBreak(_pending, before); at < _pending.size(); at = nextBreak(_pending, start)) {
        qsizetype next = at + 1;
        if (_pending.at(at) == '\r' && next < _pending.size() && _pending.at(next) == '\n') ++next;
        if (start == 0 && at >= kMoveFrom) {
            QByteArray line = std::exchange(_pending, _pending.sliced(next));
            line.truncate(at);
            out.lines.push_back(std::move(line));
            continue;  // the rest starts the buffer now
        }
        out.lines.push_back(_pending.sliced(start, at - start));
        start = next;
    }
    _pending.remove(0, start);
    // A "\r" at the very end may be the first half of "\r\n"; the next line
    // then starts with "\n" and reads as an empty line, which is skipped.
    if (_pending.size() > maxLineBytes) {
        _pending.clear();
        _unchecked = 0;
        out.error = QStringLiteral("line longer than %1 bytes dropped").arg(maxLineBytes);
    }
    return out;
}

QList<QByteArray> LineSplitter::finish() {
    _pending.chop(std::exchange(_unchecked, 0));
    QList<QByteArray> out;
    if (!_pending.isEmpty()) out.push_back(std::exchange(_pending, {}));
    return out;
}
