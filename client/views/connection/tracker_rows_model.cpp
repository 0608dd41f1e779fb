#include "views/connection/tracker_rows_model.h"

#include "common/date_time_ext.h"
#include "l10n/app_localizations.h"
#include "models/common/display_texts.h"
#include "views/connection/tracker_details.h"

#include <QSet>

using namespace Qt::StringLiterals;

QString TrackerRowText::title(const TrackerInfo &info) { return TrackerInfoExt::desc(info); }

QString TrackerRowText::subtitle(const TrackerInfo &info, const AgeTexts &ages) {
    const QString process = TrackerInfoExt::progressText(info);
    QString text = DateTimeExtension::lastUpdateTimeDesc(info.start, ages) + u" · "_s;
    if (!process.isEmpty()) text += process + u" · "_s;
    return text + TrafficExt::desc(Traffic{info.upload, info.download});
}

TrackerRow TrackerRowText::row(const TrackerInfo &info, const AgeTexts &ages) {
    return TrackerRow{info.id, title(info), subtitle(info, ages), info.chains};
}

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
        return row.subtitle;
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
    for (const TrackerInfo &info : std::as_const(infos)) next.append(TrackerRowText::row(info, ages));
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
            const TrackerRow &fresh = next.at(i);
            QList<int> roles;
            if (shown.title != fresh.title) roles.append(TitleRole);
            if (shown.subtitle != fresh.subtitle) roles.append(SubtitleRole);
            if (shown.chains != fresh.chains) roles.append(ChainsRole);
            if (!roles.isEmpty()) {
                shown = fresh;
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
        beginInsertRows({}, int(i), int(end - 1));
        for (qsizetype k = i; k < end; ++k) _rows.insert(k, next.at(k));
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
