/*
 * Splits one raw HTTP response into lower-cased headers and a decoded body. parseGwResponse finds
 * the blank line, stores the headers, then lets them choose the framing: a chunked body goes
 * through dechunkBody, otherwise a usable content-length trims it. No step reports an error:
 * without a blank line the result is empty, and a broken chunked body yields the chunks before the
 * break.
 */
#include "common/antiblock/http_response.h"

#include <QStringList>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Decimal, no sign, fits in qint64; anything else is "not a number".
std::optional<qint64> parseLength(const QString &text) {
    const QString t = text.trimmed();
    // Eighteen digits stay below 10^18, well inside qint64, so the loop below cannot overflow.
    if (t.isEmpty() || t.size() > 18) return std::nullopt;
    qint64 v = 0;
    for (QChar c : t) {
        if (c < u'0' || c > u'9') return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

// Hexadecimal chunk size; an empty or unparsable size counts as 0, one that
// does not fit in 60 bits as "more than any buffer holds".
std::optional<qint64> parseChunkSize(const QByteArray &line, bool *overflow) {
    *overflow = false;
    QByteArray t = line.trimmed();
    // A chunk extension is cut off first: "1a;name=x" is read as "1a", which gives 26.
    if (const qsizetype semi = t.indexOf(';'); semi >= 0) t = t.left(semi).trimmed();
    if (t.isEmpty()) return 0;
    qint64 v = 0;
    for (char c : t) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return 0;
        // Tested before the shift, because a larger v would push bits into or past the sign bit.
        if (v > (std::numeric_limits<qint64>::max() >> 4)) {
            *overflow = true;
            return std::nullopt;
        }
        v = (v << 4) | d;
    }
    return v;
}

}  // namespace

QString GwResponse::bodyString() const { return QString::fromUtf8(body); }

std::optional<QString> GwResponse::header(const QString &name) const {
    const auto it = headers.constFind(name.toLower());
    if (it == headers.constEnd()) return std::nullopt;
    return *it;
}

bool GwResponse::isHtml() const { return header(u"content-type"_s).value_or(QString()).startsWith(u"text/html"_s); }

QByteArray dechunkBody(const QByteArray &body) {
    QByteArray out;
    qsizetype pos = 0;
    while (pos < body.size()) {
        const qsizetype crlf = body.indexOf("\r\n", pos);
        if (crlf < 0) break;
        bool overflow = false;
        const auto size = parseChunkSize(body.mid(pos, crlf - pos), &overflow);
        if (overflow) break;  // larger than anything received: a truncated chunk
        // Zero marks the last chunk, so any trailer lines after it are not read. The dereference
        // is valid because parseChunkSize returns no value only together with overflow.
        if (*size == 0) break;
        const qsizetype start = crlf + 2;
        // Subtracting avoids the overflow that start + *size could cause with a huge size. A chunk
        // that is not fully there is dropped, not appended in part.
        if (body.size() - start < *size) break;
        out.append(body.constData() + start, static_cast<qsizetype>(*size));
        // The extra 2 steps over the CRLF that ends the chunk data: for "4\r\nabcd\r\n" at 0,
        // start is 3 and pos becomes 9.
        pos = start + static_cast<qsizetype>(*size) + 2;
    }
    return out;
}

GwResponse parseGwResponse(const QByteArray &raw) {
    GwResponse r;
    qsizetype split = -1;
    for (qsizetype i = 0; i + 3 < raw.size(); ++i) {
        if (raw[i] == '\r' && raw[i + 1] == '\n' && raw[i + 2] == '\r' && raw[i + 3] == '\n') {
            split = i;
            break;
        }
    }
    if (split < 0) return r;
    const QStringList lines = QString::fromUtf8(raw.left(split)).split(u"\r\n"_s);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(u':');
        if (colon <= 0) continue;
        const QString name = lines[i].left(colon).trimmed().toLower();
        if (!r.headers.contains(name)) r.headers.insert(name, lines[i].mid(colon + 1).trimmed());
    }
    QByteArray body = raw.mid(split + 4);
    // Chunked is tested first, so a content-length sent beside it is ignored.
    if (r.header(u"transfer-encoding"_s).value_or(QString()).toLower().contains(u"chunked"_s)) {
        body = dechunkBody(body);
    } else if (const auto len = parseLength(r.header(u"content-length"_s).value_or(QString()));
               len && *len <= body.size()) {
        // A content-length greater than the bytes received does not get here, and the body stays
        // as it came.
        body.truncate(static_cast<qsizetype>(*len));
    }
    r.body = std::move(body);
    return r;
}
