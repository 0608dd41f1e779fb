/*
 * Queues engine events and hands them to the listeners from the event loop, not from inside
 * sendEvent. A send arms a zero-delay timer, deliverNext takes one event per turn and arms the
 * timer again while more wait, and deliver decodes the payload by event type for the matching
 * callback. The _scheduled flag keeps at most one timer pending. Nothing here locks, so sending,
 * registering and delivering belong on one thread.
 */
#include "core/core_event_manager.h"

#include "core/core_log.h"

#include <QTimer>

CoreEventManager &CoreEventManager::instance() {
    static auto *manager = new CoreEventManager;  // process-wide, never freed
    return *manager;
}

void CoreEventManager::sendEvent(CoreEvent event) {
    _queue.push_back(std::move(event));
    if (_scheduled) return;
    _scheduled = true;
    QTimer::singleShot(0, this, [this] { deliverNext(); });
}

void CoreEventManager::addListener(CoreEventListener *listener) { _listeners.push_back(listener); }

void CoreEventManager::removeListener(CoreEventListener *listener) { _listeners.removeAll(listener); }

void CoreEventManager::deliverNext() {
    // Cleared before the delivery, so that an event sent from a listener's callback arms the next
    // turn itself.
    _scheduled = false;
    if (_queue.empty()) return;
    // Taken off the queue first: a listener that runs a nested event loop then gets the following
    // event, not this one again.
    const CoreEvent event = std::move(_queue.front());
    _queue.pop_front();
    deliver(event);
    // With A and B queued, delivering A arms the turn for B, unless a listener's own send has
    // already done so.
    if (!_queue.empty() && !_scheduled) {
        _scheduled = true;
        QTimer::singleShot(0, this, [this] { deliverNext(); });
    }
}

void CoreEventManager::deliver(const CoreEvent &event) {
    // A listener that registers or leaves while an event is delivered changes
    // only later deliveries: this one walks a snapshot.
    const auto listeners = _listeners;
    try {
        for (CoreEventListener *l : listeners) {
            if (!_listeners.contains(l)) continue;  // removed by an earlier listener of this walk
            switch (event.type) {
            case CoreEventType::log:
                l->onLog(Log::fromJson(event.data));
                break;
            case CoreEventType::delay:
                l->onDelay(Delay::fromJson(event.data));
                break;
            case CoreEventType::request:
                l->onRequest(TrackerInfo::fromJson(event.data));
                break;
            case CoreEventType::loaded: {
                QString name;
                pelko::json::read(event.data, name);
                l->onLoaded(name);
                break;
            }
            case CoreEventType::crash: {
                QString message;
                pelko::json::read(event.data, message);
                l->onCrash(message);
                break;
            }
            }
        }
    } catch (const std::exception &e) {
        // A payload that does not decode ends this event's delivery.
        CoreLog::log(QStringLiteral("core event ") + pelko::enumName(event.type) + QStringLiteral(" dropped: ") +
                         QString::fromUtf8(e.what()),
                     LogLevel::warning);
    }
}
