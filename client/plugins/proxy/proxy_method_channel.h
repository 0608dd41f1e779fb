#pragma once

// The platform interface over the "proxy" channel: "StartProxy" with the map
// {"port", "bypassDomain"} and "StopProxy" without argument.

#include "common/method_channel.h"
#include "plugins/proxy/proxy_platform_interface.h"

namespace plugins {

class MethodChannelProxy final : public ProxyPlatform {
public:
    static inline const QString kChannel = QStringLiteral("proxy");

    QCoro::Task<ProxyAnswer> startProxy(int port, QList<QString> bypassDomain) override;
    QCoro::Task<ProxyAnswer> stopProxy() override;

private:
    MethodChannel _channel{kChannel};
};

}  // namespace plugins
