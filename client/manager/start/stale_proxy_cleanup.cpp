/*
 * Reads the proxy switch and server from the registry, probes the port by connecting to it, and
 * clears the setting only if the connection fails. Each check that does not fit ends the run
 * quietly, and errors from any step meet in one handler that logs them. The clearing itself is a
 * callback, for which the channel call at the end is the real one.
 */
#include "manager/start/stale_proxy_cleanup.h"

#include "common/caught.h"
#include "common/common_print.h"
#include "common/method_channel.h"
#include "platform/registry.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <qcoro/qcoroabstractsocket.h>

using namespace Qt::StringLiterals;

namespace {

void log(const QString &line) { CommonPrint::instance().log(line, LogLevel::info); }

const QString &settingsKey() {
    static const QString key = u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"_s;
    return key;
}

}  // namespace

QCoro::Task<> cleanupStaleSystemProxy(StaleProxyCleanup cleanup) {
    try {
        const auto enable = cleanup.registry->readDword(settingsKey(), u"ProxyEnable"_s);
        const auto server = cleanup.registry->readString(settingsKey(), u"ProxyServer"_s);
        if (!enable.ok() || enable.value() != 1) co_return;
        // A one-digit port is never taken for the client's own: such a
        // setting is left as it is.
        static const QRegularExpression loopback(u"^127\\.0\\.0\\.1:(\\d{2,5})$"_s);
        const QRegularExpressionMatch match = loopback.match((server.ok() ? server.value() : QString()).trimmed());
        if (!match.hasMatch()) co_return;
        const int port = match.captured(1).toInt();
        // Five digits reach 99999, and the cast below would wrap: 70000 would probe port 4464.
        if (port > 65535) throw std::runtime_error("port out of range: " + std::to_string(port));
        QTcpSocket socket;
        socket.connectToHost(u"127.0.0.1"_s, static_cast<quint16>(port));
        // False for a refused connection as well as for one that outlasts the limit.
        const bool listening = co_await qCoro(socket).waitForConnected(cleanup.probeLimit);
        if (listening) {
            socket.abort();
            co_return;
        }
        socket.abort();
        // Asked after the probe, because the proxy may have been started during that wait and
        // clearing would then undo it.
        if (cleanup.isStarted && cleanup.isStarted()) co_return;
        log(u"[boot-cleanup] stale system proxy 127.0.0.1:"_s + QString::number(port) +
            u" (nobody listening), clearing"_s);
        if (cleanup.clearProxy) co_await cleanup.clearProxy();
    } catch (...) {
        log(u"[boot-cleanup] check failed (ignored): "_s + currentExceptionText());
    }
}

QCoro::Task<> clearStaleProxyOverChannel() {
    const MethodChannel channel(u"proxy"_s);
    QCoro::Task<MethodAnswer> calling = channel.invokeMethod(u"ClearStaleProxy"_s);
    // The error is thrown so that the cleanup's handler can log it.
    const MethodAnswer answer = co_await std::move(calling);
    if (!answer) throw std::runtime_error(answer.error().toStdString());
}
