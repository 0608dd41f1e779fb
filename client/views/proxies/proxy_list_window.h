#pragma once

// The items of one kind (headers or rows of cards) of the list layout that
// lie in or near the view. The list places each at its computed offset in a
// plain flickable, so no view estimates a position from the items it has
// seen: a jump far down lands exactly, and only the items in reach exist.
// A scroll step adds and removes items at the ends of the window.
//
// With `reuse` on, the window is a pool of slots instead: an item leaving
// the window frees its slot and one coming in takes it, so a scroll step
// changes the data of a few delegates rather than making new ones (what a
// row of cards costs to make is most of a frame). The pool is as large as
// the most items any place of the list has in reach, and its slots always
// show items: those in reach and, to fill it, the nearest ones beyond. So
// every delegate is made, and drawn once, when the items change rather than
// in the frames of a scroll. It grows only with the viewport; a slot with no
// item (fewer items than slots) reads as an empty item of height 0.
// Each slot of a pool of rows has its own ProxyRowCards, its `cards` role,
// which stays the slot's while the window hands it other rows: the row's
// cards get typed values, and a delay result reaches the one card that
// shows it. A window that does not reuse its items has no cards role.
// Its `inReach` role tells a slot whose item lies in reach from one that
// the pool holds beyond it, so a header can play its entrance as it comes
// into reach rather than when its slot is handed the item.

#include "views/proxies/proxy_list_model.h"
#include "views/proxies/proxy_row_cards.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class ProxyListWindow : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ProxyListModel *source READ source WRITE setSource NOTIFY sourceChanged)
    // "header" or "cards".
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(bool reuse READ reuse WRITE setReuse NOTIFY reuseChanged)

public:
    // Its own role, after the source's.
    enum Role { inReachRole = ProxyListModel::cardsRole + 1 };

    explicit ProxyListWindow(QObject *parent = nullptr);

    [[nodiscard]] ProxyListModel *source() const { return _source; }
    void setSource(ProxyListModel *source);
    [[nodiscard]] QString kind() const { return _kind; }
    void setKind(const QString &kind);
    [[nodiscard]] bool reuse() const { return _reuse; }
    void setReuse(bool reuse);
    // The part of the content in reach: from `top`, `height` tall.
    Q_INVOKABLE void setViewport(double top, double height);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void sourceChanged();
    void kindChanged();
    void reuseChanged();

private:
    void reindex();
    void place();
    // Hands the slots whose items left to the items that came in; the slots rebound.
    QList<int> placeSlots(qsizetype first, qsizetype last);
    [[nodiscard]] bool inReach(qsizetype item) const { return item >= _reachFirst && item < _reachLast; }
    // The source's item a row of this model shows, or −1 for a free slot.
    [[nodiscard]] int sourceRow(int row) const;
    [[nodiscard]] std::pair<qsizetype, qsizetype> rangeFor(double top, double bottom) const;
    // With reuse: the items in reach and the nearest beyond, as many as the pool holds.
    [[nodiscard]] std::pair<qsizetype, qsizetype> held(double top, double height) const;
    // The most items of this kind that a stretch of `span` anywhere can reach.
    [[nodiscard]] qsizetype mostInReach(double span) const;
    // With reuse: the slot's cards brought to the row it shows now.
    void fillCards(int slot);
    void forwardSourceChange(const QModelIndex &from, const QModelIndex &to, const QList<int> &roles);

    QPointer<ProxyListModel> _source;
    QString _kind = QStringLiteral("header");
    QList<int> _rows;  // the source's items of this kind, in order
    double _top = 0;
    double _height = 0;
    qsizetype _first = 0;       // the window: _rows[_first, _last)
    qsizetype _reachFirst = 0;  // of those, the ones in reach: _rows[_reachFirst, _reachLast)
    qsizetype _reachLast = 0;
    qsizetype _last = 0;
    bool _reuse = false;
    QList<qsizetype> _slots;       // with reuse: the index into _rows each slot shows, or −1
    mutable double _reachOf = -1;  // the span _reach was computed for
    mutable qsizetype _reach = 0;  // mostInReach(_reachOf)
    // With reuse and kind "cards": each slot's cards, children of the window.
    // The delegates made for a layout keep theirs to the end: a new layout's
    // slots get new ones, and the old go once the old delegates are gone.
    QList<ProxyRowCards *> _cards;
};
