/*
 * Forwards the facade's calls to one process-wide platform object, built on first use as the
 * channel implementation and replaceable through setInstance.
 */
#include "plugins/proxy/proxy.h"

#include "plugins/proxy/proxy_method_channel.h"

namespace plugins {

namespace {
std::unique_ptr<ProxyPlatform> &platformSlot() {
    static std::unique_ptr<ProxyPlatform> p = std::make_unique<MethodChannelProxy>();
    return p;
}
}  // namespace

ProxyPlatform &ProxyPlatform::instance() { return *platformSlot(); }

void ProxyPlatform::setInstance(std::unique_ptr<ProxyPlatform> platform) {
    // Null restores a fresh channel implementation, so instance() can dereference the slot
    // unchecked. The old object is destroyed here, and references to it dangle.
    platformSlot() = platform ? std::move(platform) : std::make_unique<MethodChannelProxy>();
}

QCoro::Task<ProxyAnswer> Proxy::startProxy(int port, QList<QString> bypassDomain) {
    return ProxyPlatform::instance().startProxy(port, std::move(bypassDomain));
}

QCoro::Task<ProxyAnswer> Proxy::stopProxy() { return ProxyPlatform::instance().stopProxy(); }

}  // namespace plugins
