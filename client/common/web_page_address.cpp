/*
 * Judges a URL by scheme, then host; names are not resolved, so http passes only for localhost or
 * a literal loopback address.
 */
#include "common/web_page_address.h"

#include <QHostAddress>

using namespace Qt::StringLiterals;

bool isWebPageAddress(const QUrl &url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https"_s) return true;
    if (scheme != u"http"_s) return false;
    const QString host = url.host().toLower();
    return host == u"localhost"_s || QHostAddress(host).isLoopback();
}
