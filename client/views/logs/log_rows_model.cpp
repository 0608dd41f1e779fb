#include "views/logs/log_rows_model.h"

#include "common/enum_meta.h"
#include "enum/enums.h"

#include <QColor>

#include <algorithm>

LogRowsModel::LogRowsModel(QObject *parent) : QAbstractListModel(parent) {}

LogRowsModel::~LogRowsModel() = default;

int LogRowsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_logs.size()); }

QVariant LogRowsModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Log &log = _logs.at(_logs.size() - 1 - index.row());
    switch (role) {
    case PayloadRole:
        return log.payload;
    case LevelRole:
        return pelko::enumName(log.logLevel);
    case DateTimeRole:
        return log.dateTime;
    // The level's colour; none (undefined) for the page's text colour.
    case TintRole: {
        const std::optional<quint32> argb = LogLevelExt::color(log.logLevel);
        return argb ? QVariant(QColor::fromRgba(*argb)) : QVariant();
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> LogRowsModel::roleNames() const {
    return {{PayloadRole, "payload"}, {LevelRole, "level"}, {DateTimeRole, "dateTime"}, {TintRole, "tint"}};
}

void LogRowsModel::replace(const QList<Log> &logs) {
    // Row i keeps its delegate and takes the new record i: under a flood every
    // record of a window is new, and the view neither builds its rows again
    // nor moves the list.
    const qsizetype n = _logs.size();
    const qsizetype m = std::min(n, logs.size());
    if (n > logs.size()) {
        beginRemoveRows({}, int(logs.size()), int(n - 1));
        _logs.remove(0, n - logs.size());  // the oldest, at the bottom
        endRemoveRows();
    }
    if (logs.size() > n) {
        beginInsertRows({}, int(n), int(logs.size() - 1));
        _logs = logs;
        endInsertRows();
    }
    _logs = logs;
    if (m > 0) Q_EMIT dataChanged(index(0), index(int(m - 1)));
    _lastTouched = int(std::max(n, logs.size()));
}

void LogRowsModel::show(const QList<Log> &logs) {
    const int before = count();
    // The fewest oldest records to drop so that the rest start the new list;
    // dropping all of them always does.
    const qsizetype n = _logs.size();
    qsizetype dropped = 0;
    while (dropped < n &&
           !(n - dropped <= logs.size() && std::equal(_logs.cbegin() + dropped, _logs.cend(), logs.cbegin())))
        ++dropped;
    const qsizetype kept = n - dropped;
    if (kept == 0 && n > 0) {
        replace(logs);
    } else {
        if (dropped > 0) {
            // The oldest, at the bottom.
            beginRemoveRows({}, int(kept), int(n - 1));
            _logs.remove(0, dropped);
            endRemoveRows();
        }
        if (logs.size() > kept) {
            // The newest, on top.
            beginInsertRows({}, 0, int(logs.size() - kept - 1));
            _logs.append(logs.mid(kept));
            endInsertRows();
        }
        _lastTouched = int(dropped + (logs.size() - kept));
    }
    if (count() != before) Q_EMIT countChanged();
}
