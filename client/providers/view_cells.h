#pragma once

// The run-time cells the screens set themselves: search texts, loading flags,
// selections and update flags (one cell per key), and the public-address
// check of the dashboard.

#include "enum/enums.h"
#include "models/state/network_detection_state.h"
#include "providers/keyed_cells.h"
#include "providers/state_cell.h"

#include <QSet>
#include <QString>

class ViewCells {
public:
    ViewCells() = default;
    ViewCells(const ViewCells &) = delete;
    ViewCells &operator=(const ViewCells &) = delete;

    KeyedCells<QueryTag, QString> queryProvider;
    KeyedCells<LoadingTag, bool> loadingProvider{false};
    // A set cell: compared by identity, replaced by a changed copy.
    KeyedCells<QString, Shared<QSet<QString>>> selectedItemsProvider{makeShared<QSet<QString>>()};
    KeyedCells<QString, bool> isUpdatingProvider{false};
    // First value: loading, no result.
    StateCell<NetworkDetectionState> networkDetectionProvider{NetworkDetectionState{true, std::nullopt}};
};
