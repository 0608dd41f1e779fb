#pragma once

// The queue of engine events and the listeners that receive them. Events are
// delivered one at a time, in the order sent, each on its own turn of the
// event loop; a listener's work is not awaited.

// moc does not parse the C++20 concepts these headers reach.
#ifndef Q_MOC_RUN
#include "models/core/core_event.h"
#include "models/core/delay.h"
#include "common/log.h"
#include "models/tracker_info.h"
#endif

#include <QList>
#include <QObject>
#include <QString>

#include <deque>

class CoreEventListener {
public:
    virtual ~CoreEventListener() = default;
    // Payloads are decoded for every listener anew; one that does not decode
    // ends the delivery of that event.
    virtual void onLog(const Log &log) = 0;
    virtual void onDelay(const Delay &delay) = 0;
    virtual void onRequest(const TrackerInfo &trackerInfo) = 0;
    virtual void onLoaded(const QString &providerName) = 0;
    virtual void onCrash(const QString &message) = 0;
};

class CoreEventManager final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CoreEventManager)
public:
    static CoreEventManager &instance();
    CoreEventManager() = default;

    // Queues the event and returns at once.
    void sendEvent(CoreEvent event);
    void addListener(CoreEventListener *listener);
    void removeListener(CoreEventListener *listener);

private:
    void deliverNext();
    void deliver(const CoreEvent &event);

    std::deque<CoreEvent> _queue;
    bool _scheduled = false;
    QList<CoreEventListener *> _listeners;
};
