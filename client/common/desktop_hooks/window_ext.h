#pragma once

// The client side of the "window_ext" channel. Its listeners hear the window
// shell's "shouldTerminate"; "taskbarCreated" and anything else are ignored.
// The channel is handled only while someone listens: without a listener the
// notices keep the platform's default (a termination signal ends the program).
// Listeners are told in registration order from a copy of the list, and one
// removed meanwhile is skipped, so a listener may come or go while the others
// are told.

#include "platform/desktop/window_ext_channel.h"

#include <QList>
#include <QString>

class WindowExtListener {
public:
    virtual ~WindowExtListener() = default;
    // Not awaited by the channel: the shell gets its answer at once.
    virtual void onShouldTerminate() = 0;
};

class WindowExtManager {
public:
    explicit WindowExtManager(WindowExtChannel &channel);
    ~WindowExtManager();
    WindowExtManager(const WindowExtManager &) = delete;
    WindowExtManager &operator=(const WindowExtManager &) = delete;

    void addListener(WindowExtListener *listener);
    void removeListener(WindowExtListener *listener);

    void methodCallHandler(const QString &method);

private:
    WindowExtChannel &_channel;
    QList<WindowExtListener *> _listeners;
};
