/*
 * Accepts or refuses a text as a complete IP address without any lookup: a colon sends it to Qt's
 * address parser, anything else must be a dotted quad.
 */
#include "common/antiblock/ip_literal.h"

#include <QHostAddress>
#include <QStringList>

bool isIpAddressLiteral(const QString &text) {
    if (text.isEmpty() || text.size() > 45 || text.trimmed() != text) return false;
    if (text.contains(u':')) {
        QHostAddress address;
        return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv6Protocol &&
               address.scopeId().isEmpty();
    }
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4) return false;
    for (const auto &part : parts) {
        // The three-digit cap matters for toInt below, which returns 0 on overflow and would pass
        // the range test.
        if (part.isEmpty() || part.size() > 3) return false;
        for (const QChar c : part)
            if (c < u'0' || c > u'9') return false;
        if (part.toInt() > 255) return false;
    }
    return true;
}
