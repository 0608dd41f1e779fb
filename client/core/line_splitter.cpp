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

QString malformedLine() { return QStringLiteral("malformed line dropped: invalid UTF-8"); }

}  // namespace

LineSplitter::Chunk LineSplitter::feed(QByteArray bytes) {
    Chunk out;
    if (_skipping) {
        // The rest of a dropped line: none of it is read or checked.
        const qsizetype end = nextBreak(bytes, 0);
        if (end == bytes.size()) return out;
        _skipping = false;
        bytes.remove(0, end + 1);
        if (bytes.isEmpty()) return out;
    }
    const qsizetype before = _pending.size();
    qsizetype checkFrom = before - _unchecked;
    if (_pending.isEmpty()) _pending = std::move(bytes);
    else _pending.append(bytes);

    // One pass checks all the new bytes; only a read that holds a malformed
    // sequence has its lines checked one by one, to find the ones it spoils.
    const QByteArrayView fresh = QByteArrayView(_pending).sliced(checkFrom);
    const qsizetype tail = cutShortTail(fresh);
    const bool checkEachLine = !fresh.chopped(tail).isValidUtf8();
    _unchecked = tail;

    // Only the new bytes can hold a break: a line of megabytes arriving in
    // many reads is scanned once, not from its start on every read.
    qsizetype start = 0;
    for (qsizetype at = nextBreak(_pending, before); at < _pending.size(); at = nextBreak(_pending, start)) {
        qsizetype next = at + 1;
        if (_pending.at(at) == '\r' && next < _pending.size() && _pending.at(next) == '\n') ++next;
        if (checkEachLine) {
            // Bytes before `checkFrom` were checked by earlier reads.
            const qsizetype from = std::max(start, checkFrom);
            if (!QByteArrayView(_pending).sliced(from, at - from).isValidUtf8()) {
                out.dropped.push_back({out.lines.size(), malformedLine()});
                start = next;
                continue;
            }
        }
        if (start == 0 && at >= kMoveFrom) {
            QByteArray line = std::exchange(_pending, _pending.sliced(next));
            line.truncate(at);
            out.lines.push_back(std::move(line));
            checkFrom = 0;  // the rest starts the buffer now, and all of it is new
            continue;
        }
        out.lines.push_back(_pending.sliced(start, at - start));
        start = next;
    }
    // A buffer whose lines are all out is let go, not kept at the size of the
    // largest read: the link idles between messages.
    if (start == _pending.size()) _pending = QByteArray();
    else _pending.remove(0, start);
    if (checkEachLine) {
        const QByteArrayView rest = QByteArrayView(_pending).sliced(std::max<qsizetype>(checkFrom - start, 0));
        _unchecked = cutShortTail(rest);
        if (!rest.chopped(_unchecked).isValidUtf8()) {
            dropPending(out, malformedLine());
            return out;
        }
    }
    // A "\r" at the very end may be the first half of "\r\n"; the next line
    // then starts with "\n" and reads as an empty line, which is skipped.
    if (_pending.size() > maxLineBytes)
        dropPending(out, QStringLiteral("line longer than %1 bytes dropped").arg(maxLineBytes));
    return out;
}

void LineSplitter::dropPending(Chunk &out, QString error) {
    _pending.clear();
    _unchecked = 0;
    _skipping = true;
    out.dropped.push_back({out.lines.size(), std::move(error)});
}

QList<QByteArray> LineSplitter::finish() {
    _skipping = false;
    _pending.chop(std::exchange(_unchecked, 0));
    QList<QByteArray> out;
    if (!_pending.isEmpty()) out.push_back(std::exchange(_pending, {}));
    return out;
}
