#pragma once

// What the connections page asks of the engine.

#include "models/tracker_info.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class ConnectionsSource {
public:
    virtual ~ConnectionsSource() = default;
    // The connections the engine holds open; none keeps the list shown.
    virtual QCoro::Task<std::optional<QList<TrackerInfo>>> connections() = 0;
    // Neither close is awaited: the refresh after it shows what is left.
    virtual void closeConnection(const QString &id) = 0;
    virtual void closeAllConnections() = 0;
};
