#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// One raw gateway answer. The status line is read past: a gateway answer is
// judged only by its signature and its envelope.
struct GwResponse {
    QHash<QString, QString> headers;  // lower-cased, trimmed names; first value wins
    QByteArray body;

    [[nodiscard]] QString bodyString() const;  // UTF-8, malformed sequences replaced
    [[nodiscard]] std::optional<QString> header(const QString &name) const;
    [[nodiscard]] bool isHtml() const;  // content-type begins with "text/html" (case-sensitive)
};

// Splits raw HTTP/1.1 response bytes into headers and body, decoding a chunked
// body. A Content-Length or chunk size that is negative, not a number or too big
// to hold counts as absent (length) or as a truncated chunk (size).
[[nodiscard]] GwResponse parseGwResponse(const QByteArray &raw);
[[nodiscard]] QByteArray dechunkBody(const QByteArray &body);
