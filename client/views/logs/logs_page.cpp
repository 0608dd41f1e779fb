/*
 * Keeps the search state of one logs page and pushes the matching records into the row model. The
 * follower hands over each new list, which is stored and redrawn; a changed query or keyword list
 * redraws from that stored list without waiting for the ring.
 */
#include "views/logs/logs_page.h"

LogsPage::LogsPage(StateCell<Ring<Log>> &ring, Throttler &throttler, AfterNextFrame afterNextFrame,
                   std::function<void()> exportLogs, QObject *parent)
    : QObject(parent), _export(std::move(exportLogs)),
      _follower(this, ring, throttler, FunctionTag::logs, throttle, std::move(afterNextFrame),
                {.shown = [this]() -> const QList<Log> & { return _state.logs; },
                 .show =
                     [this](QList<Log> logs) {
                         _state.logs = std::move(logs);
                         redraw();
                     }}) {}

LogsPage::~LogsPage() = default;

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
    // Setting the same text again skips the filtering and the signal.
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
    // Empty when the services were made without a file picker; the call then does nothing.
    if (_export) _export();
}
