/*
 * Tells whether a proxy setting points at a port of this machine where nobody answers. The text is
 * first reduced to a port, and only a valid port is probed with a blocking connect.
 */
#include "platform/loopback_proxy.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

std::optional<quint16> loopbackProxyPort(const QString &server) {
    static const QRegularExpression loopback(u"^127\\.0\\.0\\.1:(\\d{1,5})$"_s);
    const QRegularExpressionMatch match = loopback.match(server.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    const int port = match.captured(1).toInt();
    if (port < 1 || port > 65535) return std::nullopt;
    return static_cast<quint16>(port);
}

bool loopbackPortListens(quint16 port, std::chrono::milliseconds limit) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    const bool connected = socket.waitForConnected(static_cast<int>(limit.count()));
    socket.abort();
    return connected;
}

bool isDeadLoopbackProxy(const QString &server, std::chrono::milliseconds limit) {
    const std::optional<quint16> port = loopbackProxyPort(server);
    // Text that names no loopback port is not dead, and no connection is tried.
    return port && !loopbackPortListens(*port, limit);
}
