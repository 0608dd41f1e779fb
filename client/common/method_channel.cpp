/*
 * Keeps one handler per channel name in a table shared by all channel objects, and forwards each
 * call to the handler registered under the channel's name.
 */
#include "common/method_channel.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {
QHash<QString, MethodChannel::Handler> &handlers() {
    static QHash<QString, MethodChannel::Handler> h;
    return h;
}
}  // namespace

void MethodChannel::setMethodCallHandler(const QString &name, Handler handler) {
    if (handler) handlers().insert(name, std::move(handler));
    else handlers().remove(name);
}

QCoro::Task<MethodAnswer> MethodChannel::invokeMethod(QString method, QVariant arguments) const {
    // A copy: the handler may be replaced while this call runs.
    const Handler handler = handlers().value(_name);
    // value() gives an empty handler for an unknown name, so that case ends as an error answer
    // instead of a throw.
    if (!handler)
        co_return MethodAnswer::error(u"No implementation found for method "_s + method + u" on channel "_s + _name);
    QCoro::Task<MethodAnswer> answering = handler(std::move(method), std::move(arguments));
    co_return co_await std::move(answering);
}
