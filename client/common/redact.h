#pragma once

#include <QString>
#include <QUrl>

// Secrets ride in URLs as user info and query (subscription tokens, keys).
// Every URL that reaches a log goes through here and loses both.
namespace Redact {
QString url(const QUrl &url);
// Rewrites every URL found in free text.
QString urlsIn(const QString &text);
// Scheme, host and port alone, and "/…" where a path was: for addresses whose
// path may carry a token too (a subscription's, a payment page's) or lead to
// the user's files (a WebDAV server's).
QString origin(const QUrl &url);
// Rewrites every URL found in free text to its origin.
QString originsIn(const QString &text);
}  // namespace Redact
