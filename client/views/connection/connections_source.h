#pragma once

// What the connections page asks of the engine.

#include "models/tracker_info.h"
#include "views/connection/tracker_row.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The connections in the engine's order, and each one's row texts when they
// were made where the answer was read (else none: the page makes them).
struct ConnectionsSnapshot {
    QList<TrackerInfo> infos;
    QList<TrackerRow> rows;
};

class ConnectionsSource {
public:
    virtual ~ConnectionsSource() = default;
    // The connections the engine holds open; none keeps the list shown.
    virtual QCoro::Task<std::optional<ConnectionsSnapshot>> connections() = 0;
    // Neither close is awaited: the refresh after it shows what is left.
    virtual void closeConnection(const QString &id) = 0;
    virtual void closeAllConnections() = 0;
};
