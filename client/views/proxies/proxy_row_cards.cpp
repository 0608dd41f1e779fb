#include "views/proxies/proxy_row_cards.h"

#include <QJSEngine>

#include <algorithm>
#include <memory>
#include <utility>

ProxyCardView::ProxyCardView(QObject *parent) : QObject(parent) {}

void ProxyCardView::show(const ProxyCardCell *cell) {
    static const ProxyCardCell empty;
    const ProxyCardCell &c = cell ? *cell : empty;
    setPresent(cell != nullptr);
    setName(c.name);
    setType(c.type);
    setDesc(c.desc);
    setSelected(c.selected);
    setPinned(c.pinned);
    setDelayLook(c.delayLook);
    setDelayText(c.delayText);
    setDelayColour(c.delayColour);
    setDelayTapTests(c.delayTapTests);
}

void ProxyCardView::setPresent(bool value) {
    if (_present == value) return;
    _present = value;
    Q_EMIT presentChanged();
}

void ProxyCardView::setName(const QString &value) {
    if (_name == value) return;
    _name = value;
    Q_EMIT nameChanged();
}

void ProxyCardView::setType(const QString &value) {
    if (_type == value) return;
    _type = value;
    Q_EMIT typeChanged();
}

void ProxyCardView::setDesc(const QString &value) {
    if (_desc == value) return;
    _desc = value;
    Q_EMIT descChanged();
}

void ProxyCardView::setSelected(bool value) {
    if (_selected == value) return;
    _selected = value;
    Q_EMIT selectedChanged();
}

void ProxyCardView::setPinned(bool value) {
    if (_pinned == value) return;
    _pinned = value;
    Q_EMIT pinnedChanged();
}

void ProxyCardView::setDelayLook(const QString &value) {
    if (_delayLook == value) return;
    _delayLook = value;
    Q_EMIT delayLookChanged();
}

void ProxyCardView::setDelayText(const QString &value) {
    if (_delayText == value) return;
    _delayText = value;
    Q_EMIT delayTextChanged();
}

void ProxyCardView::setDelayColour(const QColor &value) {
    if (_delayColour == value) return;
    _delayColour = value;
    Q_EMIT delayColourChanged();
}

void ProxyCardView::setDelayTapTests(bool value) {
    if (_delayTapTests == value) return;
    _delayTapTests = value;
    Q_EMIT delayTapTestsChanged();
}

ProxyRowCards::ProxyRowCards(QObject *parent) : QAbstractListModel(parent) {}

void ProxyRowCards::show(QList<ProxyCardCell> cards, int columns) {
    columns = std::max(columns, 1);
    _cards = std::move(cards);
    if (columns != _views.size()) {
        // Only a new layout changes the columns, and it makes its rows anew.
        beginResetModel();
        while (_views.size() > columns) _views.takeLast()->deleteLater();
        while (_views.size() < columns) {
            auto *view = std::make_unique<ProxyCardView>(this).release();  // the model owns it
            QJSEngine::setObjectOwnership(view, QJSEngine::CppOwnership);
            _views.push_back(view);
        }
        endResetModel();
    }
    for (int i = 0; i < columns; ++i) _views.at(i)->show(i < _cards.size() ? &_cards.at(i) : nullptr);
}

int ProxyRowCards::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_views.size()); }

QVariant ProxyRowCards::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= _views.size() || role != viewRole) return {};
    return QVariant::fromValue(_views.at(index.row()));
}

QHash<int, QByteArray> ProxyRowCards::roleNames() const { return {{viewRole, "view"}}; }
