#pragma once

// One row of cards of the list layout: a small list model of one card view
// per column, each a QObject the slot keeps while the window hands it other
// rows. A card reads what it shows from its view's typed properties, kept in
// C++: handing a pooled row other nodes sets these properties, and no string
// or colour is written into a property declared in QML, which would put it
// on the QML heap (a scroll would fill it and make frames pay collections).
// A view tells only the properties that moved: a delay result redraws one
// card's delay element.

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QObject>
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

// What one card shows. The list's rows fill it from a ProxyCardCell; the tab
// layout makes one per card and binds its properties.
class ProxyCardView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool present READ present WRITE setPresent NOTIFY presentChanged FINAL)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged FINAL)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged FINAL)
    Q_PROPERTY(QString desc READ desc WRITE setDesc NOTIFY descChanged FINAL)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged FINAL)
    Q_PROPERTY(bool pinned READ pinned WRITE setPinned NOTIFY pinnedChanged FINAL)
    Q_PROPERTY(QString delayLook READ delayLook WRITE setDelayLook NOTIFY delayLookChanged FINAL)
    Q_PROPERTY(QString delayText READ delayText WRITE setDelayText NOTIFY delayTextChanged FINAL)
    Q_PROPERTY(QColor delayColour READ delayColour WRITE setDelayColour NOTIFY delayColourChanged FINAL)
    Q_PROPERTY(bool delayTapTests READ delayTapTests WRITE setDelayTapTests NOTIFY delayTapTestsChanged FINAL)

public:
    explicit ProxyCardView(QObject *parent = nullptr);

    // The cell's values (nullptr: an empty cell).
    void show(const ProxyCardCell *cell);

    [[nodiscard]] bool present() const { return _present; }
    [[nodiscard]] QString name() const { return _cell.name; }
    [[nodiscard]] QString type() const { return _cell.type; }
    [[nodiscard]] QString desc() const { return _cell.desc; }
    [[nodiscard]] bool selected() const { return _cell.selected; }
    [[nodiscard]] bool pinned() const { return _cell.pinned; }
    [[nodiscard]] QString delayLook() const { return _cell.delayLook; }
    [[nodiscard]] QString delayText() const { return _cell.delayText; }
    [[nodiscard]] QColor delayColour() const { return _cell.delayColour; }
    [[nodiscard]] bool delayTapTests() const { return _cell.delayTapTests; }
    void setPresent(bool value);
    void setName(const QString &value);
    void setType(const QString &value);
    void setDesc(const QString &value);
    void setSelected(bool value);
    void setPinned(bool value);
    void setDelayLook(const QString &value);
    void setDelayText(const QString &value);
    void setDelayColour(const QColor &value);
    void setDelayTapTests(bool value);

Q_SIGNALS:
    void presentChanged();
    void nameChanged();
    void typeChanged();
    void descChanged();
    void selectedChanged();
    void pinnedChanged();
    void delayLookChanged();
    void delayTextChanged();
    void delayColourChanged();
    void delayTapTestsChanged();

private:
    bool _present = false;
    ProxyCardCell _cell;
};

class ProxyRowCards : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the list layout's window of rows")

public:
    enum Role { viewRole = Qt::UserRole + 1 };

    explicit ProxyRowCards(QObject *parent = nullptr);

    // The row shows `cards` in `columns` cells (the cells past them empty).
    void show(QList<ProxyCardCell> cards, int columns);
    [[nodiscard]] const QList<ProxyCardCell> &cards() const { return _cards; }
    [[nodiscard]] ProxyCardView *view(int column) const { return _views.value(column); }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    QList<ProxyCardCell> _cards;
    QList<ProxyCardView *> _views;  // children of the model, one per column
};
