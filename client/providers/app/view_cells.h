#pragma once

// The run-time cells the screens set themselves: search texts, loading flags,
// selections and update flags (one cell per key), and the public-address
// check of the dashboard. Search texts, selections and update flags are
// disposable: they return to their first value once no view watches them.

#include "enum/enums.h"
#include "models/state/network_detection_state.h"
#include "providers/cells/keyed_cells.h"
#include "providers/cells/state_cell.h"

#include <QSet>
#include <QString>

#include <chrono>
#include <map>
#include <memory>

class ClockTimer;

class ViewCells {
public:
    // A loading flag stays up at least this long, so a quick operation still
    // shows its indicator.
    static constexpr std::chrono::milliseconds kMinLoading{1000};

    ViewCells();
    ~ViewCells();
    ViewCells(const ViewCells &) = delete;
    ViewCells &operator=(const ViewCells &) = delete;

    KeyedCells<QueryTag, QString> queryProvider{QString(), CellLife::disposable};
    KeyedCells<LoadingTag, bool> loadingProvider{false, CellLife::longLived};
    // A set cell: compared by identity, replaced by a changed copy.
    KeyedCells<QString, Shared<QSet<QString>>> selectedItemsProvider{makeShared<QSet<QString>>(), CellLife::disposable};
    KeyedCells<QString, bool> isUpdatingProvider{false, CellLife::disposable};
    // First value: loading, no result.
    StateCell<NetworkDetectionState> networkDetectionProvider{NetworkDetectionState{true, std::nullopt}};

    // Raises the flag of `tag`.
    void startLoading(LoadingTag tag);
    // Lowers it, at once when its last start is 1 s old, else when that
    // second has passed, unless a newer start came meanwhile.
    void stopLoading(LoadingTag tag);

private:
    struct LoadingState {
        std::chrono::milliseconds startedAt{0};
        quint64 starts = 0;
        std::unique_ptr<ClockTimer> timer;
    };
    std::map<LoadingTag, LoadingState> _loading;
};
