/*
 * Picks the proxy for each connection: loopback targets go direct, and others use the HTTP proxy
 * on this computer only while the host is attached, started and reports a port from 1 to 65535.
 */
#include "common/request/http_overrides.h"

#include "common/common_print.h"
#include "common/redact.h"
#include "common/request/request_environment.h"

#include <QHostAddress>

using namespace Qt::StringLiterals;

namespace {

bool isLoopbackHost(const QString &host) {
    if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

}  // namespace

QNetworkProxy TarnvelHttpOverrides::handleFindProxy(const QUrl &url) const {
    if (isLoopbackHost(url.host())) return QNetworkProxy::NoProxy;
    if (!_host.attached()) return QNetworkProxy::NoProxy;
    const bool started = _host.started();
    // Scheme, host and port only: paths and queries carry subscription tokens.
    CommonPrint::instance().log(u"find "_s + Redact::origin(url) + u" proxy:"_s + (started ? u"true"_s : u"false"_s));
    if (!started) return QNetworkProxy::NoProxy;
    const int port = _host.port();
    if (port <= 0 || port > 65535) return QNetworkProxy::NoProxy;
    return QNetworkProxy(QNetworkProxy::HttpProxy, QHostAddress(QHostAddress::LocalHost).toString(), quint16(port));
}

// The list has a single entry, so Qt gets no direct route to fall back on.
QList<QNetworkProxy> TarnvelHttpOverrides::queryProxy(const QNetworkProxyQuery &query) {
    return {handleFindProxy(query.url())};
}
