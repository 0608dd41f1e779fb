#pragma once

// The queue of engine events and the listeners that receive them. Events are
// delivered one at a time, in the order sent, each on its own turn of the
// event loop; a listener's work is not awaited.

// moc does not parse the C++20 concepts these headers reach.
#ifndef Q_MOC_RUN
#include "models/core/core_event.h"
#include "models/core/delay.h"
#endif

#include <QList>
#include <QObject>
#include <QString>

#include <deque>

class CoreEventListener {
public:
    virtual ~CoreEventListener() = default;
    // The log and request payloads are handed over as the engine's objects;
    // the delay payload is decoded, the loaded and crash payloads are texts.
    virtual void onLog(const Json &log) = 0;
    virtual void onDelay(const Delay &delay) = 0;
    virtual void onRequest(const Json &trackerInfo) = 0;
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
