/*
 * Builds the default proxy bypass list from the build's site patterns plus fixed local address
 * patterns.
 */
#include "models/config/network_props.h"

QList<QString> defaultBypassDomain() {
    // Built on the first call only; callers get a QList by value, so editing theirs leaves this
    // one unchanged.
    static const QList<QString> list = [] {
        QList<QString> out;
        const QString sites = QStringLiteral(PELKO_BYPASS_SITE_PATTERNS);
        // The text "a, b,,c" gives a, b and c: the empty part is skipped and the space trimmed.
        for (const QString &s : sites.split(u',', Qt::SkipEmptyParts)) out.push_back(s.trimmed());
        out << QStringLiteral("localhost") << QStringLiteral("*.local") << QStringLiteral("127.*")
            << QStringLiteral("10.*") << QStringLiteral("172.16.*") << QStringLiteral("172.17.*")
            << QStringLiteral("172.18.*") << QStringLiteral("172.19.*") << QStringLiteral("172.2*")
            << QStringLiteral("172.30.*") << QStringLiteral("172.31.*") << QStringLiteral("192.168.*");
        return out;
    }();
    return list;
}
