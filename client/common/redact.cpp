/*
 * Cuts URLs down to what a log may show, one at a time or within free text. url keeps scheme,
 * host, port and path, while origin hides the path as well. urlsIn and originsIn both run
 * rewriteUrls, which copies the text between matches unchanged and hands each parsed match to one
 * of the two.
 */
#include "common/redact.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace Redact {

QString url(const QUrl &u) {
    if (!u.isValid()) return u"<invalid url>"_s;
    return u.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

namespace {

QString rewriteUrls(const QString &text, QString (*keep)(const QUrl &)) {
    if (!text.contains(u"://"_s)) return text;  // the common case costs one scan
    static const QRegularExpression pattern(u"[A-Za-z][A-Za-z0-9+.-]*://[^\\s\"'<>]+"_s);
    QString out;
    qsizetype last = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const QString raw = m.captured();
        // `keep` says what stays; user info, query and fragment never do.
        const QUrl parsed(raw, QUrl::TolerantMode);
        if (parsed.isValid() && !parsed.host().isEmpty()) out += keep(parsed);
        else if (keep == &url) out += raw.section(u'?', 0, 0).section(u'@', -1);
        else out += raw.section(u"://"_s, 0, 0) + u"://…"_s;
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

}  // namespace

QString urlsIn(const QString &text) { return rewriteUrls(text, &url); }

QString origin(const QUrl &u) {
    if (!u.isValid() || u.host().isEmpty()) return u"<invalid url>"_s;
    const QString path = u.path();
    const QString bare =
        u.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    // A path of /a/b shows as /…, while / or no path adds nothing.
    return path.isEmpty() || path == u"/"_s ? bare : bare + u"/…"_s;
}

QString originsIn(const QString &text) { return rewriteUrls(text, &origin); }

}  // namespace Redact
