#include "views/connection/tracker_rows_model.h"

#include "common/clock.h"
#include "common/date_time_ext.h"
#include "l10n/app_localizations.h"
#include "views/connection/tracker_details.h"

#include <QSet>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

TrackerRowsModel::TrackerRowsModel(QObject *parent) : QAbstractListModel(parent) {}

TrackerRowsModel::~TrackerRowsModel() = default;

int TrackerRowsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant TrackerRowsModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const TrackerRow &row = _rows.at(index.row());
    switch (role) {
    case EntryIdRole:
        return row.id;
    case TitleRole:
        return row.title;
    case SubtitleRole:
        // Made for the rows on screen only, not for each of thousands a second.
        return row.subtitle();
    case ChainsRole:
        return row.chains;
    default:
        return {};
    }
}

QHash<int, QByteArray> TrackerRowsModel::roleNames() const {
    return {{EntryIdRole, "entryId"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {ChainsRole, "chains"}};
}

void TrackerRowsModel::show(QList<TrackerInfo> infos, const AgeTexts &ages) {
    QList<TrackerRow> next;
    next.reserve(infos.size());
    for (const TrackerInfo &info : std::as_const(infos)) next.append(TrackerRowText::prepared(info));
    show(std::move(infos), std::move(next), ages);
}

void TrackerRowsModel::show(QList<TrackerInfo> infos, QList<TrackerRow> prepared, const AgeTexts &ages) {
    Q_ASSERT(prepared.size() == infos.size());
    QList<TrackerRow> next = std::move(prepared);
    // Rows started in the same minute share one age text: the texts change by
    // whole minutes, and the lists come in order of start.
    const qint64 now = Clock::instance().nowMSecsSinceEpoch();
    qint64 minute = std::numeric_limits<qint64>::min();
    QString age;
    for (qsizetype i = 0; i < next.size(); ++i) {
        const QDateTime &start = infos.at(i).start;
        const qint64 ms = start.isValid() ? now - start.toMSecsSinceEpoch() : 0;
        if (ms / 60'000 != minute) {
            minute = ms / 60'000;
            age = DateTimeExtension::ageDesc(ms, ages);
        }
        next[i].age = age;
    }
    _infos = std::move(infos);
    const int before = count();
    place(std::move(next));
    if (count() != before) Q_EMIT countChanged();
}

void TrackerRowsModel::reset(QList<TrackerRow> next) {
    _lastTouched = int(std::max(_rows.size(), next.size()));
    beginResetModel();
    _rows = std::move(next);
    endResetModel();
}

// Rows that stay keep their place relative to each other in every list the
// engine or the ring hands over (new ones come at an end, closed ones leave):
// that case goes row by row in one pass. Anything else, a reordering or a
// repeated id, resets the list.
void TrackerRowsModel::place(QList<TrackerRow> next) {
    _lastTouched = 0;
    QSet<QString> nextIds;
    nextIds.reserve(next.size());
    for (const TrackerRow &row : std::as_const(next)) nextIds.insert(row.id);
    if (nextIds.size() != next.size()) return reset(std::move(next));

    // Rows that go, in runs from the end.
    for (qsizetype end = _rows.size(); end > 0;) {
        if (nextIds.contains(_rows.at(end - 1).id)) {
            --end;
            continue;
        }
        qsizetype begin = end - 1;
        while (begin > 0 && !nextIds.contains(_rows.at(begin - 1).id)) --begin;
        beginRemoveRows({}, int(begin), int(end - 1));
        _rows.remove(begin, end - begin);
        endRemoveRows();
        _lastTouched += int(end - begin);
        end = begin;
    }

    // The rows that stay must come in the same order in the new list.
    qsizetype kept = 0;
    for (const TrackerRow &row : std::as_const(next))
        if (kept < _rows.size() && _rows.at(kept).id == row.id) ++kept;
    if (kept != _rows.size()) return reset(std::move(next));

    for (qsizetype i = 0; i < next.size();) {
        if (i < _rows.size() && _rows.at(i).id == next.at(i).id) {
            TrackerRow &shown = _rows[i];
            TrackerRow &fresh = next[i];
            QList<int> roles;
            if (shown.title != fresh.title) roles.append(TitleRole);
            if (shown.age != fresh.age || shown.usage != fresh.usage) roles.append(SubtitleRole);
            if (shown.chains != fresh.chains) roles.append(ChainsRole);
            if (!roles.isEmpty()) {
                shown = std::move(fresh);
                Q_EMIT dataChanged(index(int(i)), index(int(i)), roles);
                ++_lastTouched;
            }
            ++i;
            continue;
        }
        // A run of new rows up to the next row that stays.
        qsizetype end = i + 1;
        const QString stay = i < _rows.size() ? _rows.at(i).id : QString();
        while (end < next.size() && (stay.isNull() || next.at(end).id != stay)) ++end;
        // One shift of the rows below for the whole run, not one per row: a
        // window of requests puts hundreds on top of a list of a thousand.
        beginInsertRows({}, int(i), int(end - 1));
        _rows.insert(i, end - i, TrackerRow{});
        std::move(next.begin() + i, next.begin() + end, _rows.begin() + i);
        endInsertRows();
        _lastTouched += int(end - i);
        i = end;
    }
}

QVariantList TrackerRowsModel::details(int row) const {
    if (row < 0 || row >= _infos.size()) return {};
    static const AppLocalizations texts;
    return TrackerDetails::forSheet(_infos.at(row), texts);
}

QVariantList TrackerRowsModel::detailsOf(const QString &id) const {
    for (qsizetype i = 0; i < _infos.size(); ++i)
        if (_infos.at(i).id == id) return details(int(i));
    return {};
}
