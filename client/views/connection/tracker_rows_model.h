#pragma once

// The rows of a connections or requests list: the three lines each row
// shows, computed in C++ once per refresh, and the record behind each row for
// its details sheet. A refresh keeps every row that stays (same id) where its
// delegate is and tells the view only of the rows whose texts changed, so a
// list of thousands refreshed every second rebuilds nothing that did not
// change.

#include "models/tracker_info.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class AgeTexts;

// What one row shows.
struct TrackerRow {
    QString id;
    QString title;
    QString subtitle;
    QStringList chains;

    bool operator==(const TrackerRow &) const = default;
};

namespace TrackerRowText {
// "tcp://host/10.0.0.1:443"
QString title(const TrackerInfo &info);
// "3 minutes ago · app(1000) · 2KB ↑ 10KB ↓"
QString subtitle(const TrackerInfo &info, const AgeTexts &ages);
TrackerRow row(const TrackerInfo &info, const AgeTexts &ages);
}  // namespace TrackerRowText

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

    [[nodiscard]] const QList<TrackerRow> &rows() const { return _rows; }
    [[nodiscard]] const QList<TrackerInfo> &infos() const { return _infos; }
    // The details sheet's items of the row shown at `row` (TrackerDetails).
    Q_INVOKABLE QVariantList details(int row) const;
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
