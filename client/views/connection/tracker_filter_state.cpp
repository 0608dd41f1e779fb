/*
 * Holds the full list of entries and the search over it, and redraws the rows model when either
 * changes. Without made texts the model gets the records alone; with them, records and texts are
 * handed on whole or picked in step, so that both lists keep matching by index.
 */
#include "views/connection/tracker_filter_state.h"

#include <algorithm>
#include <optional>

bool TrackerFilterState::setEntries(QList<TrackerInfo> entries) {
    _state.trackerInfos = std::move(entries);
    // The old texts belong to the entries just replaced; kept, they would be paired with the wrong
    // records.
    _prepared.clear();
    redraw();
    return true;
}

bool TrackerFilterState::setEntries(QList<TrackerInfo> entries, QList<TrackerRow> prepared) {
    // Texts are matched to entries by position alone, so a list of another length is dropped and
    // the model makes the texts itself.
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
        // With no search the list is shared with _state; the non-const begin() detaches it first,
        // so the stored order is not turned round.
        if (_newestFirst) std::reverse(shown.begin(), shown.end());
        _rows.show(std::move(shown), _ages);
        return;
    }
    const bool everything = _state.keywords.isEmpty() && _state.query.isEmpty();
    if (everything && !_newestFirst) return _rows.show(_state.trackerInfos, _prepared, _ages);
    // Picked in the order shown, so the lists are copied once and not turned
    // round after.
    std::optional<TrackerInfosStateExt::Search> search;
    if (!everything) search.emplace(_state);
    const qsizetype n = _state.trackerInfos.size();
    QList<TrackerInfo> shown;
    QList<TrackerRow> rows;
    shown.reserve(n);
    rows.reserve(n);
    for (qsizetype k = 0; k < n; ++k) {
        // Newest first walks from the end: with n = 3, k = 0, 1, 2 gives i = 2, 1, 0.
        const qsizetype i = _newestFirst ? n - 1 - k : k;
        if (search && !search->passes(_state.trackerInfos.at(i))) continue;
        shown.append(_state.trackerInfos.at(i));
        rows.append(_prepared.at(i));
    }
    _rows.show(std::move(shown), std::move(rows), _ages);
}
