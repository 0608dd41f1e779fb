#pragma once

// The list layout's items for the view: each item's kind, group, height and
// offset as computed once in C++, so the view lays out fixed heights and the
// pinned header, fold and locate scroll to places known before anything is
// drawn. Rows of cards name their nodes on demand, so a list of 100,000 cards
// keeps one small record per row.

#include "models/group.h"
#include "models/state/string_set.h"
#include "views/proxies/proxy_list_layout.h"

#include <QAbstractListModel>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class ProxyListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double contentHeight READ contentHeight NOTIFY layoutChanged)
    Q_PROPERTY(double headerHeight READ headerHeight NOTIFY layoutChanged)
    Q_PROPERTY(double cellHeight READ cellHeight NOTIFY layoutChanged)
    Q_PROPERTY(qint64 columns READ columns NOTIFY layoutChanged)

public:
    enum Role {
        kindRole = Qt::UserRole + 1,
        groupNameRole,
        groupRole,
        unfoldedRole,
        nodesRole,
        offsetRole,
        heightRole
    };

    explicit ProxyListModel(QObject *parent = nullptr);

    // A new list of groups, fold set or measure: the items and offsets anew.
    void setGroups(QList<Group> groups, StringSet unfolded, qint64 columns, double headerHeight, double cellHeight);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] double contentHeight() const { return _layout.contentHeight; }
    [[nodiscard]] double headerHeight() const { return _headerHeight; }
    [[nodiscard]] double cellHeight() const { return _cellHeight; }
    [[nodiscard]] qint64 columns() const { return _columns; }
    [[nodiscard]] const ProxyListLayout &layout() const { return _layout; }

    // The pinned header at this scroll offset: {"index", "pushUp"}.
    Q_INVOKABLE QVariantMap pinnedAt(double scroll) const;
    // Where the list jumps before the group's fold changes; undefined when
    // the header is in view already.
    Q_INVOKABLE QVariant revealTarget(const QString &group, double scroll, double viewport, double minScroll,
                                      double maxScroll) const;
    // Where locate scrolls to for the group's node named `selected`.
    Q_INVOKABLE double locateTarget(const QString &group, const QString &selected, double minScroll,
                                    double maxScroll) const;
    [[nodiscard]] qsizetype groupPosition(const QString &group) const;

Q_SIGNALS:
    void layoutChanged();

private:
    QList<Group> _groups;
    StringSet _unfolded;
    qint64 _columns = 1;
    double _headerHeight = 0;
    double _cellHeight = 0;
    ProxyListLayout _layout;
};
