/*
 * Decides where a rebuilt tab bar opens and which group a tab stands for, and builds the scroll
 * position keys, which keep groups of the same name in different profiles apart.
 */
#include "views/proxies/proxy_tabs.h"

std::optional<qsizetype> tabsRebuildIndex(const QStringList &shownNames, const QStringList &names,
                                          const std::optional<QString> &currentGroup) {
    if (shownNames == names) return std::nullopt;
    if (names.isEmpty()) return -1;
    // A current group that is unset or gone falls back to the first tab: with names A, B, C, a
    // current B gives 1 and a current D gives 0.
    const qsizetype at = currentGroup ? names.indexOf(*currentGroup) : -1;
    return at < 0 ? 0 : at;
}

std::optional<QString> groupAtTab(const QList<Group> &groups, qsizetype index) {
    if (index < 0 || index >= groups.size()) return std::nullopt;
    return groups.at(index).name;
}

ProxyTabScrollPositions &ProxyTabScrollPositions::instance() {
    static ProxyTabScrollPositions positions;
    return positions;
}

QString ProxyTabScrollPositions::key(qint64 profileId, const QString &group) {
    return QString::number(profileId) + QStringLiteral("_proxiesTabList_") + group;
}
