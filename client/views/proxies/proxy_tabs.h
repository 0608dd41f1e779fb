#pragma once

// The tab layout's bookkeeping: when the tab bar is made anew and at which
// tab it opens, which group a tab change makes current, and the scroll
// position each group's page comes back to.

#include "models/group.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What a new list of group names means for the tab bar: none when it stays as
// it is (the same names; a change of the current group alone never rebuilds
// it, or every tap would reset the bar); else the tab a new bar opens at, −1
// for no bar (no groups).
[[nodiscard]] std::optional<qsizetype> tabsRebuildIndex(const QStringList &shownNames, const QStringList &names,
                                                        const std::optional<QString> &currentGroup);

// The group a tab change makes current; none for −1 or a tab past the groups.
[[nodiscard]] std::optional<QString> groupAtTab(const QList<Group> &groups, qsizetype index);

// Scroll positions of the tab pages for the whole process, so a page comes
// back where it was after its bar was rebuilt or the layout switched.
class ProxyTabScrollPositions {
public:
    [[nodiscard]] static ProxyTabScrollPositions &instance();
    [[nodiscard]] static QString key(qint64 profileId, const QString &group);

    [[nodiscard]] double at(const QString &key) const { return _positions.value(key, 0.0); }
    void put(const QString &key, double position) { _positions.insert(key, position); }

private:
    QHash<QString, double> _positions;
};
