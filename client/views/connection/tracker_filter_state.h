#pragma once

// The search of a connections or requests page: the query and keyword chips
// the page frame hands over, and the rows that pass them.

#include "models/common/view_lists.h"
#include "views/connection/catalogue_age_texts.h"
#include "views/connection/tracker_rows_model.h"

#include <QObject>
#include <QStringList>

#include <memory>

class TrackerFilterState {
public:
    explicit TrackerFilterState(bool newestFirst) : _newestFirst(newestFirst) {}

    [[nodiscard]] const TrackerInfosState &state() const { return _state; }
    [[nodiscard]] TrackerRowsModel &rows() { return _rows; }
    [[nodiscard]] const TrackerRowsModel &rows() const { return _rows; }
    // The row texts of state().trackerInfos when they came made, else empty.
    [[nodiscard]] const QList<TrackerRow> &prepared() const { return _prepared; }

    // Each returns whether the state changed (and the rows were redrawn).
    bool setEntries(QList<TrackerInfo> entries);
    // With each entry's row texts made elsewhere (one for each entry, in order).
    bool setEntries(QList<TrackerInfo> entries, QList<TrackerRow> prepared);
    bool setQuery(const QString &query);
    bool setKeywords(const QStringList &keywords);
    void setFollow(bool follow) { _state.autoScrollToEnd = follow; }
    // The rows again, for new ages.
    void redraw();

private:
    bool _newestFirst;
    TrackerInfosState _state;
    // The row texts of _state.trackerInfos when they came made, else empty.
    QList<TrackerRow> _prepared;
    TrackerRowsModel _rows;
    CatalogueAgeTexts _ages;
};
