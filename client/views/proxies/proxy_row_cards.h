#pragma once

// One row of cards of the list layout as a small list model of typed roles,
// one cell per column. A row's Repeater binds its cards to these roles, so
// handing a pooled row another row of nodes writes strings, flags and a
// colour into the cards it has: no script array or object is made for it,
// and the QML heap is not filled by scrolling. A cell whose values did not
// move is not announced, and of one that moved only the roles that did: a
// delay result redraws one card's delay element.

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A node's card with everything it shows computed.
struct ProxyCardCell {
    QString name;
    QString type;
    QString desc;
    bool selected = false;
    // The user's own choice in a group that otherwise picks by itself.
    bool pinned = false;
    // The delay element: its look ("untested", "testing", "timeout", "fast",
    // "slow"), "N ms", its colour, and whether a tap tests the node.
    QString delayLook = QStringLiteral("untested");
    QString delayText;
    QColor delayColour;
    bool delayTapTests = true;
    bool operator==(const ProxyCardCell &) const = default;
};

class ProxyRowCards : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the list layout's window of rows")

public:
    enum Role {
        presentRole = Qt::UserRole + 1,  // false for a cell past the row's last node
        nameRole,
        typeRole,
        descRole,
        selectedRole,
        pinnedRole,
        delayLookRole,
        delayTextRole,
        delayColourRole,
        delayTapTestsRole
    };

    explicit ProxyRowCards(QObject *parent = nullptr);

    // The row shows `cards` in `columns` cells (the cells past them empty).
    void show(QList<ProxyCardCell> cards, int columns);
    [[nodiscard]] const QList<ProxyCardCell> &cards() const { return _cards; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    QList<ProxyCardCell> _cards;
    int _columns = 0;
};
