#include "views/logs/logs_page.h"

#include "common/throttler.h"

namespace {
QList<Log> listOf(const Ring<Log> &ring) { return ring ? ring->list() : QList<Log>(); }
}  // namespace

LogsPage::LogsPage(StateCell<Ring<Log>> &ring, Throttler &throttler, AfterNextFrame afterNextFrame,
                   std::function<void()> exportLogs, QObject *parent)
    : QObject(parent), _throttler(throttler), _afterNextFrame(std::move(afterNextFrame)),
      _export(std::move(exportLogs)), _latest(ring.value()) {
    _state.logs = listOf(_latest);
    redraw();
    _applied = 1;
    ring.listen(this, [this](const Ring<Log> &, const Ring<Log> &next) { changed(next); });
}

LogsPage::~LogsPage() = default;

// Only the ring is kept on a change: it is read when the window ends, so a
// burst of a thousand lines costs one list.
void LogsPage::changed(const Ring<Log> &ring) {
    _latest = ring;
    _throttler.call(
        FunctionTag::logs,
        [this, life = _lifetime.token()] {
            if (!life.ended()) update();
        },
        throttle);
}

void LogsPage::update() {
    QList<Log> latest = listOf(_latest);
    if (latest == _state.logs) return;
    _afterNextFrame([this, life = _lifetime.token(), latest = std::move(latest)]() mutable {
        if (life.ended()) return;
        _state.logs = std::move(latest);
        redraw();
        ++_applied;
    });
}

// With no search the rows take the ring's list as it is, not a filtered copy.
void LogsPage::redraw() {
    const bool everything = _state.keywords.isEmpty() && _state.query.isEmpty();
    _rows.show(everything ? _state.logs : LogsStateExt::list(_state));
}

void LogsPage::setAutoScrollToEnd(bool follow) {
    if (follow == _state.autoScrollToEnd) return;
    _state.autoScrollToEnd = follow;
    Q_EMIT autoScrollToEndChanged();
}

void LogsPage::setQuery(const QString &query) {
    if (query == _state.query) return;
    _state.query = query;
    redraw();
    Q_EMIT searchChanged();
}

void LogsPage::setKeywords(const QStringList &keywords) {
    if (QList<QString>(keywords) == _state.keywords) return;
    _state.keywords = keywords;
    redraw();
    Q_EMIT searchChanged();
}

void LogsPage::exportLogs() {
    if (_export) _export();
}
