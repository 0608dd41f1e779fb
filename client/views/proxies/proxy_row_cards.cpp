/*
 * Keeps one lasting ProxyCardView per column of a row and pours new cells into them.
 * ProxyRowCards::show() matches the number of views to the columns, then hands each view its cell
 * or null. The view passes the fields to its setters, which store and signal only what differs.
 * Bindings therefore follow the views' own signals, and the model itself announces nothing but a
 * change of columns.
 */
#include "views/proxies/proxy_row_cards.h"

#include <QJSEngine>

#include <algorithm>
#include <memory>
#include <utility>

ProxyCardView::ProxyCardView(QObject *parent) : QObject(parent) {}

void ProxyCardView::show(const ProxyCardCell *cell) {
    static const ProxyCardCell empty;
    // Null falls back to a default cell, so nothing of the former card stays behind. The setters
    // signal one by one: a handler may see some fields new and others still old.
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

namespace {

// Tells QML only the properties that moved: a pooled row's rebind then costs a
// few comparisons.
template <typename T>
void assignAndTell(ProxyCardView *view, T &field, const T &value, void (ProxyCardView::*changed)()) {
    if (field == value) return;
    // Stored before the signal, because bindings read the property again as soon as it is emitted.
    field = value;
    Q_EMIT(view->*changed)();
}

}  // namespace

void ProxyCardView::setPresent(bool value) { assignAndTell(this, _present, value, &ProxyCardView::presentChanged); }
void ProxyCardView::setName(const QString &value) {
    assignAndTell(this, _cell.name, value, &ProxyCardView::nameChanged);
}
void ProxyCardView::setType(const QString &value) {
    assignAndTell(this, _cell.type, value, &ProxyCardView::typeChanged);
}
void ProxyCardView::setDesc(const QString &value) {
    assignAndTell(this, _cell.desc, value, &ProxyCardView::descChanged);
}
void ProxyCardView::setSelected(bool value) {
    assignAndTell(this, _cell.selected, value, &ProxyCardView::selectedChanged);
}
void ProxyCardView::setPinned(bool value) { assignAndTell(this, _cell.pinned, value, &ProxyCardView::pinnedChanged); }
void ProxyCardView::setDelayLook(const QString &value) {
    assignAndTell(this, _cell.delayLook, value, &ProxyCardView::delayLookChanged);
}
void ProxyCardView::setDelayText(const QString &value) {
    assignAndTell(this, _cell.delayText, value, &ProxyCardView::delayTextChanged);
}
void ProxyCardView::setDelayColour(const QColor &value) {
    assignAndTell(this, _cell.delayColour, value, &ProxyCardView::delayColourChanged);
}
void ProxyCardView::setDelayTapTests(bool value) {
    assignAndTell(this, _cell.delayTapTests, value, &ProxyCardView::delayTapTestsChanged);
}

ProxyRowCards::ProxyRowCards(QObject *parent) : QAbstractListModel(parent) {}

void ProxyRowCards::show(QList<ProxyCardCell> cards, int columns) {
    columns = std::max(columns, 1);
    _cards = std::move(cards);
    // Compared with the columns, not the cards, so a short last row keeps the row count and causes
    // no reset.
    if (columns != _views.size()) {
        // Only a new layout changes the columns, and it makes its rows anew.
        beginResetModel();
        while (_views.size() > columns) _views.takeLast()->deleteLater();
        while (_views.size() < columns) {
            auto *view = std::make_unique<ProxyCardView>(this).release();  // the model owns it
            // Keeps the QML engine from deleting a view that _views still holds.
            QJSEngine::setObjectOwnership(view, QJSEngine::CppOwnership);
            _views.push_back(view);
        }
        endResetModel();
    }
    // With 3 columns and 2 cards the third view gets null and reads as not present. The pointers
    // into _cards serve only for this call, as each view copies the values.
    for (int i = 0; i < columns; ++i) _views.at(i)->show(i < _cards.size() ? &_cards.at(i) : nullptr);
}

int ProxyRowCards::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_views.size()); }

// The same object is returned for a row until the columns change, so a delegate can hold on to it
// while its contents move.
QVariant ProxyRowCards::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= _views.size() || role != viewRole) return {};
    return QVariant::fromValue(_views.at(index.row()));
}

QHash<int, QByteArray> ProxyRowCards::roleNames() const { return {{viewRole, "view"}}; }
