#pragma once

#include <QString>
#include <QUrl>

// Secrets ride in URLs as user info and query (subscription tokens, keys).
// Every URL that reaches a log goes through here and loses both.
namespace Redact {
QString url(const QUrl &url);
// Rewrites every URL found in free text.
QString urlsIn(const QString &text);
}  // namespace Redact
