#pragma once

// The rows of a connections or requests list: the three lines each row
// shows, computed in C++ once per refresh, and the record behind each row for
// its details sheet. A refresh keeps every row that stays (same id) where its
// delegate is and tells the view only of the rows whose texts changed, so a
// list of thousands refreshed every second rebuilds nothing that did not
// change.

#include "models/tracker_info.h"
#include "views/connection/tracker_row.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class TrackerRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its page")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { EntryIdRole = Qt::UserRole + 1, TitleRole, SubtitleRole, ChainsRole };

    explicit TrackerRowsModel(QObject *parent = nullptr);
    ~TrackerRowsModel() override;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return int(_rows.size()); }

    // Shows these entries, in this order, with their ages as of the clock's now.
    void show(QList<TrackerInfo> infos, const AgeTexts &ages);
    // The same with each entry's texts but the age already made (one for each
    // entry, in the same order), as a worker makes them.
    void show(QList<TrackerInfo> infos, QList<TrackerRow> prepared, const AgeTexts &ages);

    [[nodiscard]] const QList<TrackerRow> &rows() const { return _rows; }
    [[nodiscard]] const QList<TrackerInfo> &infos() const { return _infos; }
    // The details sheet's items of the row shown at `row` (TrackerDetails).
    Q_INVOKABLE QVariantList details(int row) const;
    // The same for the entry with this id, wherever it is now: a delegate's
    // index is not to be trusted once the list emptied and filled again under
    // reused delegates. None when the entry is no longer shown.
    Q_INVOKABLE QVariantList detailsOf(const QString &id) const;
    // Rows the last show() told the view about: changed, inserted or removed.
    [[nodiscard]] int lastTouched() const { return _lastTouched; }

Q_SIGNALS:
    void countChanged();

private:
    void place(QList<TrackerRow> next);
    void reset(QList<TrackerRow> next);

    QList<TrackerRow> _rows;
    QList<TrackerInfo> _infos;
    int _lastTouched = 0;
};
