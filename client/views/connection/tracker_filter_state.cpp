#include "views/connection/tracker_filter_state.h"

#include <algorithm>

bool TrackerFilterState::setEntries(QList<TrackerInfo> entries) {
    _state.trackerInfos = std::move(entries);
    redraw();
    return true;
}

bool TrackerFilterState::setQuery(const QString &query) {
    if (query == _state.query) return false;
    _state.query = query;
    redraw();
    return true;
}

bool TrackerFilterState::setKeywords(const QStringList &keywords) {
    if (QList<QString>(keywords) == _state.keywords) return false;
    _state.keywords = keywords;
    redraw();
    return true;
}

void TrackerFilterState::redraw() {
    // With no search the rows share the page's list instead of a filtered copy
    // of thousands of records.
    const bool everything = _state.keywords.isEmpty() && _state.query.isEmpty();
    QList<TrackerInfo> shown = everything ? _state.trackerInfos : TrackerInfosStateExt::list(_state);
    if (_newestFirst) std::reverse(shown.begin(), shown.end());
    _rows.show(std::move(shown), _ages);
}
