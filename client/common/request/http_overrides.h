#pragma once

#include <QList>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QUrl>

class RequestHost;

// The proxy rule of the client's proxied HTTP connections, asked for every
// new connection: loopback is always reached directly; everything else goes
// through the engine's mixed port while the application controller is
// attached and the proxy is started, directly otherwise.
class TarnvelHttpOverrides final : public QNetworkProxyFactory {
public:
    explicit TarnvelHttpOverrides(const RequestHost &host) : _host(host) {}

    [[nodiscard]] QNetworkProxy handleFindProxy(const QUrl &url) const;
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override;

private:
    const RequestHost &_host;
};
