/*
 * Relays the header's buttons to the window service and caches two of its answers for QML. The
 * actions that change a cached state ask the service again afterwards, and the setters signal only
 * real changes.
 */
#include "views/header/window_header_state.h"

#include "platform/services/window_service.h"

WindowHeaderState::WindowHeaderState(WindowService &window, std::function<void()> close, QObject *parent)
    : QObject(parent), _window(window), _close(std::move(close)) {
    initNotifier();
}

WindowHeaderState::~WindowHeaderState() = default;

void WindowHeaderState::initNotifier() {
    setMaximized(_window.isMaximized());
    setPinned(_window.isAlwaysOnTop());
}

void WindowHeaderState::setMaximized(bool value) {
    if (_isMaximized == value) return;
    _isMaximized = value;
    Q_EMIT isMaximizedChanged();
}

void WindowHeaderState::setPinned(bool value) {
    if (_isPinned == value) return;
    _isPinned = value;
    Q_EMIT isPinnedChanged();
}

void WindowHeaderState::updateMaximized() {
    if (_window.isMaximized()) _window.unmaximize();
    else _window.maximize();
    setMaximized(_window.isMaximized());
}

void WindowHeaderState::updatePin() {
    // The flip starts from the service's answer, not from `_isPinned`: if the cache says false but
    // the window is on top, the press unpins it and no signal follows.
    _window.setAlwaysOnTop(!_window.isAlwaysOnTop());
    setPinned(_window.isAlwaysOnTop());
}

void WindowHeaderState::minimize() { _window.minimize(); }

void WindowHeaderState::startDragging() { _window.startDragging(); }

void WindowHeaderState::close() {
    // Calling an empty std::function would throw.
    if (_close) _close();
}

#include "moc_window_header_state.cpp"
