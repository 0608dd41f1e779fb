#include "views/connection/requests_page.h"

#include "common/throttler.h"

namespace {
QList<TrackerInfo> listOf(const Ring<TrackerInfo> &ring) { return ring ? ring->list() : QList<TrackerInfo>(); }
}  // namespace

RequestsPage::RequestsPage(StateCell<Ring<TrackerInfo>> &ring, Throttler &throttler, AfterNextFrame afterNextFrame,
                           QObject *parent)
    : QObject(parent), _throttler(throttler), _afterNextFrame(std::move(afterNextFrame)), _latest(ring.value()) {
    _filter.setEntries(listOf(_latest));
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
        _filter.setEntries(std::move(latest));
        ++_applied;
    });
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
