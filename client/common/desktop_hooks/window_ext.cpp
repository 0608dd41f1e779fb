/*
 * Passes the shell's termination notice on to the registered listeners. The first addListener
 * installs methodCallHandler on the channel, and removing the last listener takes it off again.
 * Listeners are held as plain pointers, so each must be removed before it is destroyed.
 */
#include "common/desktop_hooks/window_ext.h"

#include "common/caught.h"

using namespace Qt::StringLiterals;

WindowExtManager::WindowExtManager(WindowExtChannel &channel) : _channel(channel) {}

WindowExtManager::~WindowExtManager() {
    // The installed handler captures this and must not outlive the manager.
    if (!_listeners.isEmpty()) _channel.setMethodCallHandler({});
}

void WindowExtManager::addListener(WindowExtListener *listener) {
    if (_listeners.contains(listener)) return;
    if (_listeners.isEmpty())
        _channel.setMethodCallHandler([this](const QString &method) { methodCallHandler(method); });
    _listeners.push_back(listener);
}

void WindowExtManager::removeListener(WindowExtListener *listener) {
    if (_listeners.removeAll(listener) > 0 && _listeners.isEmpty()) _channel.setMethodCallHandler({});
}

void WindowExtManager::methodCallHandler(const QString &method) {
    if (method != u"shouldTerminate"_s) return;  // "taskbarCreated" and others: nothing to do
    const QList<WindowExtListener *> snapshot = _listeners;
    for (WindowExtListener *listener : snapshot) {
        // Only the pointer is compared, so a listener removed and deleted by an earlier one is not
        // touched.
        if (!_listeners.contains(listener)) continue;
        try {
            listener->onShouldTerminate();
        } catch (...) {
            reportCaught(u"window_ext listener"_s);
        }
    }
}
