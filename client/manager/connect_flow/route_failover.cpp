/*
 * Reads route entry names and picks out the entries that can stand in for the current one. A name
 * counts only if all of its parts are well formed, so an entry that does not decode is neither a
 * start nor a target.
 */
#include "manager/connect_flow/route_failover.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

const QRegularExpression &reType() {
    static const QRegularExpression re(u"^[a-z0-9]+$"_s);
    return re;
}
const QRegularExpression &reId() {
    static const QRegularExpression re(u"^[0-9]+$"_s);
    return re;
}
const QRegularExpression &reKey() {
    static const QRegularExpression re(u"^[a-z0-9-]+$"_s);
    return re;
}

}  // namespace

bool WrRouteName::isInternal(const QString &name) { return name.startsWith(u"__wr:"_s); }

std::optional<WrRouteName> WrRouteName::decode(const QString &name) {
    if (!isInternal(name)) return std::nullopt;
    // Skips the five characters of "__wr:". For example "__wr:abc:12:k-1" gives type abc, id 12
    // and key k-1.
    const QStringList parts = name.mid(5).split(u':');
    if (parts.size() != 3) return std::nullopt;
    if (!reType().match(parts[0]).hasMatch() || !reId().match(parts[1]).hasMatch() ||
        !reKey().match(parts[2]).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 id = parts[1].toLongLong(&ok);
    // The pattern lets through any run of digits, so 0 and numbers too large for qint64 are turned
    // away here.
    if (!ok || id <= 0) return std::nullopt;
    return WrRouteName{parts[0], id, parts[2]};
}

QStringList siblingRouteEntries(const QString &current, const QStringList &entries, const QSet<QString> &tried) {
    const auto self = WrRouteName::decode(current);
    if (!self) return {};
    QStringList out;
    for (const QString &name : entries) {
        if (name == current || tried.contains(name)) continue;
        const auto other = WrRouteName::decode(name);
        if (other && other->isSiblingOf(*self)) out.append(name);
    }
    return out;
}
