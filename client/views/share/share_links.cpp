/*
 * Assembles the invitation link and the Telegram share address as encoded text.
 */
#include "views/share/share_links.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Everything but the unreserved characters of a URI component is escaped.
QString encodedComponent(const QString &text) {
    // The listed characters stay as they are, besides those toPercentEncoding keeps anyway. An &
    // becomes %26, so a text cannot split the query it is put in.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!'()*")));
}

}  // namespace

namespace share_links {

QString invitationLink(const QString &site) {
    QUrl url(site);
    // A path or query already in the site is replaced, not extended.
    url.setPath(u"/"_s);
    url.setQuery(u"ref=app"_s);
    return url.toString(QUrl::FullyEncoded);
}

QString telegramShareUrl(const QString &shareBase, const QString &link, const QString &text) {
    QString base = shareBase;
    while (base.endsWith(u'/')) base.chop(1);
    return base + u"/share/url?url="_s + encodedComponent(link) + u"&text="_s + encodedComponent(text);
}

}  // namespace share_links
