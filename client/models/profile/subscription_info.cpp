/*
 * Splits the header into pieces, collects the readable numbers by key and copies the four wanted
 * ones into the record.
 */
#include "models/profile/subscription_info.h"

#include <QMap>
#include <QStringList>

namespace SubscriptionInfoExt {

SubscriptionInfo formHString(const std::optional<QString> &header) {
    SubscriptionInfo info;
    if (!header) return info;
    QMap<QString, qint64> values;
    for (const QString &piece : header->split(u';')) {
        // Only the ends of a piece are trimmed, so " download=34" matches but "total =5" is stored
        // under "total " and leaves total at 0.
        const QStringList parts = piece.trimmed().split(u'=');
        if (parts.size() < 2) continue;
        bool ok = false;
        const qint64 value = parts.at(1).toLongLong(&ok);
        if (ok) values.insert(parts.at(0), value);
        else values.remove(parts.at(0));  // a later unreadable value still wins
    }
    // QMap::value gives 0 for a key that is not there.
    info.upload = values.value(QStringLiteral("upload"));
    info.download = values.value(QStringLiteral("download"));
    info.total = values.value(QStringLiteral("total"));
    info.expire = values.value(QStringLiteral("expire"));
    return info;
}

}  // namespace SubscriptionInfoExt
