#pragma once

// The list layout's items for the view: each item's kind, group, height and
// offset as computed once in C++, so the view lays out fixed heights and the
// pinned header, fold and locate scroll to places known before anything is
// drawn. Rows of cards name their nodes on demand, so a list of 100,000 cards
// keeps one small record per row.
//
// What changes without the groups changing (delays, selections) is read from
// a lookup snapshot only for the items a view asked for, and a new snapshot
// tells the view only of those items whose values moved: a delay result
// redraws the one card row that shows it. The cards reach the view typed
// (ProxyRowCards through the list's window), never as script values.

#include "models/group.h"
#include "models/state/string_set.h"
#include "providers/derived/row_lookups.h"
#include "views/proxies/proxy_list_layout.h"
#include "views/proxies/proxy_row_cards.h"

#include <QAbstractListModel>
#include <QHash>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class ProxyListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the proxies page")
    Q_PROPERTY(double contentHeight READ contentHeight NOTIFY layoutChanged FINAL)
    Q_PROPERTY(double headerHeight READ headerHeight NOTIFY layoutChanged FINAL)
    Q_PROPERTY(double cellHeight READ cellHeight NOTIFY layoutChanged FINAL)
    Q_PROPERTY(int columns READ columnCount NOTIFY layoutChanged FINAL)
    Q_PROPERTY(int groupCount READ groupCount NOTIFY layoutChanged FINAL)
    // The header pinned above the list: its group's position (−1 for none),
    // how far the next header pushes it up, and the group as a header shows
    // it, in typed values: the push moves them every frame of a scroll.
    Q_PROPERTY(int pinnedIndex READ pinnedIndex NOTIFY pinnedChanged FINAL)
    Q_PROPERTY(double pinnedPushUp READ pinnedPushUp NOTIFY pinnedChanged FINAL)
    Q_PROPERTY(QString pinnedName READ pinnedName NOTIFY pinnedChanged FINAL)
    Q_PROPERTY(QString pinnedType READ pinnedType NOTIFY pinnedChanged FINAL)
    Q_PROPERTY(QString pinnedIcon READ pinnedIcon NOTIFY pinnedChanged FINAL)
    Q_PROPERTY(QString pinnedSelectedName READ pinnedSelectedName NOTIFY pinnedChanged FINAL)
    Q_PROPERTY(bool pinnedUnfolded READ pinnedUnfolded NOTIFY pinnedChanged FINAL)

public:
    enum Role {
        kindRole = Qt::UserRole + 1,
        groupNameRole,
        groupRole,
        unfoldedRole,
        nodesRole,
        offsetRole,
        heightRole,
        groupTypeRole,
        iconRole,
        testUrlRole,
        selectedNameRole,  // headers: the node the group uses, trimmed
        cardsRole          // rows of cards: the window's ProxyRowCards of the slot (see cards())
    };

    explicit ProxyListModel(QObject *parent = nullptr);

    // A new list of groups, fold set or measure: the items and offsets anew.
    // The same items over new groups keep the view's delegates.
    void setGroups(QList<Group> groups, StringSet unfolded, qint64 columns, double headerHeight, double cellHeight);
    // New delays or selections: only the items a view read and whose values
    // moved are announced.
    void setLookups(const RowLookupInputs &inputs);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] double contentHeight() const { return _layout.contentHeight; }
    [[nodiscard]] double headerHeight() const { return _headerHeight; }
    [[nodiscard]] double cellHeight() const { return _cellHeight; }
    [[nodiscard]] qint64 columns() const { return _columns; }
    [[nodiscard]] int columnCount() const { return int(_columns); }
    [[nodiscard]] int groupCount() const { return int(_groups.size()); }
    [[nodiscard]] const ProxyListLayout &layout() const { return _layout; }
    [[nodiscard]] const QList<Group> &groups() const { return _groups; }

    [[nodiscard]] int pinnedIndex() const { return _pinned ? int(_pinned->index) : -1; }
    [[nodiscard]] double pinnedPushUp() const { return _pinned ? _pinned->pushUp : 0; }
    [[nodiscard]] QString pinnedName() const;
    [[nodiscard]] QString pinnedType() const;
    [[nodiscard]] QString pinnedIcon() const;
    [[nodiscard]] QString pinnedSelectedName() const;
    [[nodiscard]] bool pinnedUnfolded() const;
    // The list scrolled to `scroll`: the pinned header follows.
    Q_INVOKABLE void setScroll(double scroll);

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
    // The cards of a row of cards item, computed on first read; what a new
    // snapshot then compares with (empty before the first snapshot).
    [[nodiscard]] QList<ProxyCardCell> cards(int item) const;
    // How many items' live values were computed (benchmarks read it).
    [[nodiscard]] quint64 liveEvaluations() const { return _liveEvaluations; }

Q_SIGNALS:
    void layoutChanged();
    void pinnedChanged();

private:
    // What changes without the groups changing: a header's selected node,
    // a row's cards.
    struct Live {
        QString selectedName;
        QList<ProxyCardCell> cards;
        bool operator==(const Live &) const = default;
    };
    [[nodiscard]] Live liveValue(const ProxyListItem &item) const;
    [[nodiscard]] const Live *live(int item) const;
    [[nodiscard]] const Group *pinnedShown() const;
    [[nodiscard]] static int liveRole(ProxyListItemKind kind);
    void updatePinned();

    QList<Group> _groups;
    StringSet _unfolded;
    qint64 _columns = 1;
    double _headerHeight = 0;
    double _cellHeight = 0;
    ProxyListLayout _layout;
    std::optional<RowLookups> _lookups;
    QMap<QString, QString> _storedChoices;  // group → the user's own choice
    // Live values of the items a view read, by item: what a new snapshot compares with.
    mutable QHash<int, Live> _live;
    mutable quint64 _liveEvaluations = 0;
    std::optional<double> _scroll;
    std::optional<PinnedHeader> _pinned;
};
