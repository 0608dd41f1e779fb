/*
 * Shows the requests ring as a searchable list: the follower passes new contents to its show
 * callback, rowsOf finds or makes their texts, and the filter state draws them.
 */
#include "views/connection/requests_page.h"

#include "views/connection/tracker_row.h"

// The callbacks use _filter, which is declared before _follower and so is made before it and
// destroyed after it.
RequestsPage::RequestsPage(StateCell<Ring<TrackerInfo>> &ring, Throttler &throttler, AfterNextFrame afterNextFrame,
                           QObject *parent)
    : QObject(parent),
      _follower(this, ring, throttler, FunctionTag::requests, throttle, std::move(afterNextFrame),
                {.shown = [this]() -> const QList<TrackerInfo> & { return _filter.state().trackerInfos; },
                 .show =
                     [this](QList<TrackerInfo> entries) {
                         // Must come before setEntries: rowsOf compares with the list and texts
                         // that _filter still holds, and reads the entries before they are moved.
                         QList<TrackerRow> rows = rowsOf(entries);
                         _filter.setEntries(std::move(entries), std::move(rows));
                     }}) {}

RequestsPage::~RequestsPage() = default;

// The ring moves on by whole entries, so the entries that stay are the tail
// of the shown list from the new list's first entry on.
QList<TrackerRow> RequestsPage::rowsOf(const QList<TrackerInfo> &entries) const {
    const QList<TrackerInfo> &shown = _filter.state().trackerInfos;
    const QList<TrackerRow> &made = _filter.prepared();
    QList<TrackerRow> rows;
    rows.reserve(entries.size());
    if (!entries.isEmpty() && made.size() == shown.size()) {
        qsizetype from = 0;
        while (from < shown.size() && shown.at(from).id != entries.first().id) ++from;
        // Stops at the first record that differs, since its texts may differ too. With a, b, c
        // shown and b, c, d coming in, from is 1, the texts of b and c are reused and the loop
        // below makes only d's.
        for (qsizetype i = 0; i < entries.size() && from + i < shown.size() && shown.at(from + i) == entries.at(i); ++i)
            rows.append(made.at(from + i));
    }
    for (qsizetype i = rows.size(); i < entries.size(); ++i) rows.append(TrackerRowText::prepared(entries.at(i)));
    return rows;
}

void RequestsPage::setAutoScrollToEnd(bool follow) {
    if (follow == autoScrollToEnd()) return;
    _filter.setFollow(follow);
    Q_EMIT autoScrollToEndChanged();
}

void RequestsPage::setQuery(const QString &query) {
    if (_filter.setQuery(query)) Q_EMIT searchChanged();
}

void RequestsPage::setKeywords(const QStringList &keywords) {
    if (_filter.setKeywords(keywords)) Q_EMIT searchChanged();
}
