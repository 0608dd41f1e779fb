/*
 * Turns each proxy call into a message on the channel, awaits the reply as a coroutine and
 * converts it to a ProxyAnswer.
 */
#include "plugins/proxy/proxy_method_channel.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace plugins {

namespace {
// A failed call keeps its error. An invalid or null reply is a success without a value; otherwise
// toBool decides, so a reply of 0 gives false, not none.
ProxyAnswer answerOf(const MethodAnswer &a) {
    if (!a) return ProxyAnswer::error(a.error());
    if (!a.value().isValid() || a.value().isNull()) return ProxyAnswer::success(std::nullopt);
    return ProxyAnswer::success(a.value().toBool());
}
}  // namespace

QCoro::Task<ProxyAnswer> MethodChannelProxy::startProxy(int port, QList<QString> bypassDomain) {
    const QVariantMap arguments{{u"port"_s, port}, {u"bypassDomain"_s, QStringList(bypassDomain)}};
    QCoro::Task<MethodAnswer> calling = _channel.invokeMethod(u"StartProxy"_s, arguments);
    const MethodAnswer a = co_await std::move(calling);
    co_return answerOf(a);
}

QCoro::Task<ProxyAnswer> MethodChannelProxy::stopProxy() {
    QCoro::Task<MethodAnswer> calling = _channel.invokeMethod(u"StopProxy"_s);
    const MethodAnswer a = co_await std::move(calling);
    co_return answerOf(a);
}

}  // namespace plugins
