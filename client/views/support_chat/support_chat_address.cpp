/*
 * Builds the support chat's address and decides which addresses its view may load and which may go
 * to the system browser.
 */
#include "views/support_chat/support_chat_address.h"

#include "common/web_page_address.h"

#include <QUrlQuery>

using namespace Qt::StringLiterals;

QUrl supportChatUrl(const QString &base, const QString &siteId) {
    QUrl url(base.trimmed());
    // Trailing slashes are cut first, so a base path of "/x//" gives "/x/chat/embed/".
    QString path = url.path();
    while (path.endsWith(u'/')) path.chop(1);
    url.setPath(path + u"/chat/embed/"_s);
    QUrlQuery query;
    query.addQueryItem(u"website_id"_s, siteId.trimmed());
    // Replaces any query of the base instead of adding to it.
    url.setQuery(query);
    url.setFragment({});
    return url;
}

bool mayLoadInChatView(const QUrl &url) { return isWebPageAddress(url); }

bool mayOpenChatInBrowser(const QUrl &url) {
    return url.isValid() && url.scheme().toLower() == u"https"_s && !url.host().isEmpty() && url.userInfo().isEmpty();
}
