#include "common/redact.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace Redact {

QString url(const QUrl &u) {
    if (!u.isValid()) return u"<invalid url>"_s;
    return u.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

QString urlsIn(const QString &text) {
    if (!text.contains(u"://"_s)) return text;  // the common case costs one scan
    static const QRegularExpression pattern(u"[A-Za-z][A-Za-z0-9+.-]*://[^\\s\"'<>]+"_s);
    QString out;
    qsizetype last = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const QString raw = m.captured();
        // Keep the scheme, host and path; drop anything that may carry a secret.
        const QUrl parsed(raw, QUrl::TolerantMode);
        out += parsed.isValid() && !parsed.host().isEmpty() ? url(parsed) : raw.section(u'?', 0, 0).section(u'@', -1);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

}  // namespace Redact
