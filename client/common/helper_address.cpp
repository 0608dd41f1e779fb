/*
 * Compares the URL's effective port first, then normalises the host and tests it as a name and as
 * an IP address.
 */
#include "common/helper_address.h"

#include <QHostAddress>
#include <QString>

using namespace Qt::StringLiterals;

namespace {

bool isThisComputer(QString host) {
    // Brackets and trailing dots go first, so "[::1]" and "localhost." match like their plain
    // forms.
    if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
    while (host.endsWith(u'.')) host.chop(1);
    const QString lower = host.toLower();
    if (lower == u"localhost"_s || lower.endsWith(u".localhost"_s)) return true;
    QHostAddress address(lower);
    if (address.isNull()) return false;
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped) address = QHostAddress(v4);
    if (address.isLoopback()) return true;
    return address == QHostAddress(QHostAddress::AnyIPv4) || address == QHostAddress(QHostAddress::AnyIPv6);
}

}  // namespace

quint16 HelperAddress::portFromEnvironment() {
    bool ok = false;
    const uint p = qEnvironmentVariable("PELKO_HELPER_PORT").toUInt(&ok);
    // Text that is no number, 0 and 65536 all give the default.
    return ok && p > 0 && p < 65536 ? quint16(p) : defaultPort;
}

bool HelperAddress::isHelper(const QUrl &url, quint16 port) {
    const int defaultOfScheme = url.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0 ? 443 : 80;
    if (url.port(defaultOfScheme) != port) return false;
    return isThisComputer(url.host());
}
