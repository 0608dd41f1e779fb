/*
 * Keeps the connections list fresh with a loop that arms itself: a frame hook starts
 * refresh(true), which awaits the source, hands the answer to the filter and starts the timer for
 * the next round. Closing connections starts refreshes outside the loop, which leave the timer
 * alone. _due marks a round held back while quiet.
 */
#include "views/connection/connections_page.h"

#include "common/caught.h"
#include "common/clock.h"
#include "common/detached_task.h"
#include "views/connection/connections_source.h"

#include <utility>

using namespace Qt::StringLiterals;

ConnectionsPage::ConnectionsPage(ConnectionsSource &source, AfterNextFrame afterNextFrame, QObject *parent)
    : QObject(parent), _source(source), _afterNextFrame(std::move(afterNextFrame)) {
    scheduleLoopRefresh();
}

ConnectionsPage::~ConnectionsPage() {
    _lifetime.end();
    _timer.reset();
}

void ConnectionsPage::scheduleLoopRefresh() {
    _afterNextFrame([this, life = _lifetime.token()] {
        if (life.ended()) return;
        runDetached(refresh(true));
    });
}

// A refresh that fails keeps the list shown; the loop is armed again either
// way, so one bad reply never stops the page from refreshing.
QCoro::Task<> ConnectionsPage::refresh(bool loop) {
    const Lifetime::Token life = _lifetime.token();
    ++_refreshes;
    // A count and not a flag, as a refresh after a close can overlap the loop's.
    ++_running;
    std::optional<ConnectionsSnapshot> answer;
    try {
        answer = co_await _source.connections();
    } catch (...) {
        logCaught(u"ConnectionsPage: refresh"_s);
    }
    // The page may be gone after the await. The token is a local of the coroutine, so it can be
    // asked first; no member may be touched before this.
    if (life.ended()) co_return;
    --_running;
    if (answer) _filter.setEntries(std::move(answer->infos), std::move(answer->rows));
    if (!loop) co_return;
    if (_quiet) {
        _due = true;
        co_return;
    }
    if (!_timer) _timer = Clock::instance().createTimer([this] { scheduleLoopRefresh(); });
    _timer->start(refreshPause, false);
}

void ConnectionsPage::setQuiet(bool quiet) {
    if (quiet == _quiet) return;
    _quiet = quiet;
    if (quiet) {
        if (_timer && _timer->isActive()) {
            _timer->stop();
            _due = true;
        }
        return;
    }
    // With nothing due, a frame callback or a refresh is still pending and carries the loop on;
    // scheduling here too would make two loops.
    if (!std::exchange(_due, false)) return;
    scheduleLoopRefresh();
}

void ConnectionsPage::setQuery(const QString &query) {
    if (_filter.setQuery(query)) Q_EMIT searchChanged();
}

void ConnectionsPage::setKeywords(const QStringList &keywords) {
    if (_filter.setKeywords(keywords)) Q_EMIT searchChanged();
}

void ConnectionsPage::close(const QString &id) {
    _source.closeConnection(id);
    runDetached(refresh(false));
}

void ConnectionsPage::closeAll() {
    _source.closeAllConnections();
    runDetached(refresh(false));
}
