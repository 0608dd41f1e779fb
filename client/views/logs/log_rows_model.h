#pragma once

// The rows of the logs page, newest first. The ring only grows at its newest
// end and loses its oldest: a refresh that continues the rows shown removes
// the oldest at the bottom and inserts the new ones on top, so rows already
// on screen are not built again. A list that does not continue them (a flood
// brought more than the ring holds, or the filter changed) takes the rows in
// place: the model is never reset, which would rebuild every row on screen.

#include "common/log.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

class LogRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the logs page")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { PayloadRole = Qt::UserRole + 1, LevelRole, DateTimeRole, TintRole };

    explicit LogRowsModel(QObject *parent = nullptr);
    ~LogRowsModel() override;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return int(_logs.size()); }

    // Shows these records, given oldest first, newest on top.
    void show(const QList<Log> &logs);
    // Oldest first, as given.
    [[nodiscard]] const QList<Log> &logs() const { return _logs; }
    // Rows the last show() told the view about.
    [[nodiscard]] int lastTouched() const { return _lastTouched; }

Q_SIGNALS:
    void countChanged();

private:
    // Each row shows the new list's record of its place; rows beyond the
    // shorter list are removed or inserted at the bottom.
    void replace(const QList<Log> &logs);

    QList<Log> _logs;  // oldest first; row i shows _logs[size - 1 - i]
    int _lastTouched = 0;
};
