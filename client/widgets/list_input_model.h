#pragma once

#include <QAbstractListModel>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The entries of a list input page with their selection. Entries are distinct
// texts; every change replaces the list, so what the opener passed in is
// never touched, and the starting list stays for change detection and reset.
class ListInputModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(ListInputModel)
    Q_PROPERTY(QStringList items READ items WRITE setItems NOTIFY itemsChanged)
    Q_PROPERTY(QStringList originItems READ originItems NOTIFY originChanged)
    Q_PROPERTY(int count READ count NOTIFY itemsChanged)
    Q_PROPERTY(bool changed READ changed NOTIFY itemsChanged)
    Q_PROPERTY(bool selecting READ selecting NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)

public:
    enum Role { TextRole = Qt::UserRole + 1, SelectedRole, IndexRole };

    explicit ListInputModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] QStringList items() const { return _items; }
    // Starts the page over: the list (first occurrence of each text) becomes
    // both the current and the starting entries; the selection is cleared.
    void setItems(const QStringList &items);
    [[nodiscard]] QStringList originItems() const { return _originItems; }
    [[nodiscard]] int count() const { return int(_items.size()); }
    [[nodiscard]] bool changed() const { return _items != _originItems; }
    [[nodiscard]] bool selecting() const { return !_selection.isEmpty(); }
    [[nodiscard]] int selectedCount() const { return int(_selection.size()); }

    // True when `text` may be stored in place of `original` ("" for a new
    // entry): no other entry holds it. Exact comparison.
    Q_INVOKABLE bool isAvailable(const QString &text, const QString &original) const;
    Q_INVOKABLE bool isSelected(const QString &text) const { return _selection.contains(text); }
    // Appends `text`, or replaces `original` in place; refused (false) when
    // that would make two equal entries.
    Q_INVOKABLE bool addOrEdit(const QString &original, const QString &text, bool isNew);
    Q_INVOKABLE void toggleSelected(const QString &text);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void deleteSelected();
    Q_INVOKABLE void reorder(int oldIndex, int newIndex);
    Q_INVOKABLE void reset();

Q_SIGNALS:
    void itemsChanged();
    void originChanged();
    void selectionChanged();

private:
    void replaceAll(const QStringList &next);
    void setSelection(QSet<QString> next);

    QStringList _items;
    QStringList _originItems;
    QSet<QString> _selection;
};
