#include "views/connection/requests_page.h"

#include "common/throttler.h"
#include "views/connection/tracker_row.h"

namespace {
QList<TrackerInfo> listOf(const Ring<TrackerInfo> &ring) { return ring ? ring->list() : QList<TrackerInfo>(); }
}  // namespace

RequestsPage::RequestsPage(StateCell<Ring<TrackerInfo>> &ring, Throttler &throttler, AfterNextFrame afterNextFrame,
                           QObject *parent)
    : QObject(parent), _throttler(throttler), _afterNextFrame(std::move(afterNextFrame)), _latest(ring.value()) {
    QList<TrackerInfo> entries = listOf(_latest);
    QList<TrackerRow> rows = rowsOf(entries);
    _filter.setEntries(std::move(entries), std::move(rows));
    _applied = 1;
    ring.listen(this, [this](const Ring<TrackerInfo> &, const Ring<TrackerInfo> &next) { changed(next); });
}

RequestsPage::~RequestsPage() = default;

// Only the ring is kept on a change: it is read when the window ends, so a
// burst of a thousand changes costs one list.
void RequestsPage::changed(const Ring<TrackerInfo> &ring) {
    _latest = ring;
    _throttler.call(
        FunctionTag::requests,
        [this, life = _lifetime.token()] {
            if (!life.ended()) update();
        },
        throttle);
}

void RequestsPage::update() {
    QList<TrackerInfo> latest = listOf(_latest);
    if (latest == _filter.state().trackerInfos) return;
    _afterNextFrame([this, life = _lifetime.token(), latest = std::move(latest)]() mutable {
        if (life.ended()) return;
        QList<TrackerRow> rows = rowsOf(latest);
        _filter.setEntries(std::move(latest), std::move(rows));
        ++_applied;
    });
}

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
