#include "views/connection/tracker_filter_state.h"

#include <algorithm>

bool TrackerFilterState::setEntries(QList<TrackerInfo> entries) {
    _state.trackerInfos = std::move(entries);
    _prepared.clear();
    redraw();
    return true;
}

bool TrackerFilterState::setEntries(QList<TrackerInfo> entries, QList<TrackerRow> prepared) {
    if (prepared.size() != entries.size()) return setEntries(std::move(entries));
    _state.trackerInfos = std::move(entries);
    _prepared = std::move(prepared);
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
    if (_prepared.isEmpty()) {
        // With no search the rows share the page's list instead of a filtered
        // copy of thousands of records.
        const bool everything = _state.keywords.isEmpty() && _state.query.isEmpty();
        QList<TrackerInfo> shown = everything ? _state.trackerInfos : TrackerInfosStateExt::list(_state);
        if (_newestFirst) std::reverse(shown.begin(), shown.end());
        _rows.show(std::move(shown), _ages);
        return;
    }
    QList<TrackerInfo> shown;
    QList<TrackerRow> rows;
    if (_state.keywords.isEmpty() && _state.query.isEmpty()) {
        shown = _state.trackerInfos;
        rows = _prepared;
    } else {
        const TrackerInfosStateExt::Search search(_state);
        for (qsizetype i = 0; i < _state.trackerInfos.size(); ++i) {
            if (!search.passes(_state.trackerInfos.at(i))) continue;
            shown.append(_state.trackerInfos.at(i));
            rows.append(_prepared.at(i));
        }
    }
    if (_newestFirst) {
        std::reverse(shown.begin(), shown.end());
        std::reverse(rows.begin(), rows.end());
    }
    _rows.show(std::move(shown), std::move(rows), _ages);
}
