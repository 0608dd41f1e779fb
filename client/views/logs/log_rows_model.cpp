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

void LogRowsModel::reset(const QList<Log> &logs) {
    _lastTouched = int(std::max(_logs.size(), logs.size()));
    beginResetModel();
    _logs = logs;
    endResetModel();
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
        reset(logs);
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
