/*
 * Serves a list of distinct texts to QML along with a set of selected texts and the starting list.
 * A row is known by its text, so the selection survives a reorder but has to be carried over by
 * hand on a rename. Whole-list changes go through replaceAll, which does nothing when the list is
 * equal. Callers clear the selection before it, so the set does not name texts that are gone.
 */
#include "widgets/list_input_model.h"

#include "widgets/list_reorder.h"

int ListInputModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant ListInputModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const QString &text = _items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TextRole:
        return text;
    case SelectedRole:
        return _selection.contains(text);
    case IndexRole:
        return index.row();
    default:
        return {};
    }
}

QHash<int, QByteArray> ListInputModel::roleNames() const {
    return {{TextRole, "text"}, {SelectedRole, "selected"}, {IndexRole, "entryIndex"}};
}

void ListInputModel::setItems(const QStringList &items) {
    const QStringList distinct = distinctEntries(items);
    _originItems = distinct;
    Q_EMIT originChanged();
    setSelection({});
    replaceAll(distinct);
}

bool ListInputModel::isAvailable(const QString &text, const QString &original) const {
    return !_items.contains(text) || text == original;
}

bool ListInputModel::addOrEdit(const QString &original, const QString &text, bool isNew) {
    // The second test matters for a new empty text: isAvailable would let it through as equal to
    // the empty original, even when the list already holds one.
    if (!isAvailable(text, isNew ? QString() : original) || (isNew && _items.contains(text))) return false;
    if (isNew) {
        const int row = count();
        beginInsertRows({}, row, row);
        _items.append(text);
        endInsertRows();
        Q_EMIT itemsChanged();
        return true;
    }
    const auto row = _items.indexOf(original);
    if (row < 0) return false;
    if (text == original) return true;
    _items[row] = text;
    // Selection is stored by text, so a selected entry stays selected only if its new text
    // replaces the old one in the set.
    if (_selection.remove(original)) {
        _selection.insert(text);
        Q_EMIT selectionChanged();
    }
    const QModelIndex at = index(int(row));
    Q_EMIT dataChanged(at, at);
    Q_EMIT itemsChanged();
    return true;
}

void ListInputModel::toggleSelected(const QString &text) {
    QSet<QString> next = _selection;
    if (!next.remove(text)) next.insert(text);
    setSelection(std::move(next));
}

void ListInputModel::selectAll() {
    const QSet<QString> all(_items.cbegin(), _items.cend());
    // Works as a toggle: with a and b in the list, selecting only a leads to both, and a second
    // call leads to none.
    setSelection(_selection == all ? QSet<QString>() : all);
}

void ListInputModel::clearSelection() { setSelection({}); }

void ListInputModel::deleteSelected() {
    QStringList next;
    for (const QString &e : std::as_const(_items))
        if (!_selection.contains(e)) next.append(e);
    // Cleared only now because the filter above reads it.
    setSelection({});
    replaceAll(next);
}

void ListInputModel::reorder(int oldIndex, int newIndex) {
    const QStringList next = reorderEntries(_items, oldIndex, newIndex);
    // Also catches bad indices and moves that change nothing, such as row 2 to 2 or 3, which
    // beginMoveRows does not accept.
    if (next == _items) return;
    // The model's move index counts the moved row in place, as the list reports it.
    beginMoveRows({}, oldIndex, oldIndex, {}, newIndex);
    _items = next;
    endMoveRows();
    Q_EMIT itemsChanged();
}

void ListInputModel::reset() {
    setSelection({});
    replaceAll(_originItems);
}

void ListInputModel::replaceAll(const QStringList &next) {
    if (next == _items) return;
    beginResetModel();
    _items = next;
    endResetModel();
    Q_EMIT itemsChanged();
}

void ListInputModel::setSelection(QSet<QString> next) {
    if (next == _selection) return;
    _selection = std::move(next);
    // An empty list has no row range to report, but the selected count may still have changed.
    if (!_items.isEmpty()) Q_EMIT dataChanged(index(0), index(count() - 1), {SelectedRole});
    Q_EMIT selectionChanged();
}

#include "moc_list_input_model.cpp"
