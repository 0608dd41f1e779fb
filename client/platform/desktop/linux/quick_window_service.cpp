#include "platform/desktop/quick_window_service.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include <chrono>
#include <memory>

namespace {
// How long a caller waits for a frame that may never come: a window with
// nothing changing draws none, and one whose rendering stalls (minimised,
// covered) must not hold a caller back. One frame at 60 Hz: a frame under
// way ends within it.
constexpr std::chrono::milliseconds kFrameFallback{17};
}  // namespace

QuickWindowService::QuickWindowService(QQuickWindow &window, QSizeF initialSize) : _window(&window) {
    window.resize(initialSize.toSize());
    window.installEventFilter(this);
    _lastStates = window.windowStates();
    connect(&window, &QWindow::activeChanged, this, [this] {
        if (_window && _window->isActive()) tell([](WindowListener &l) { l.onWindowFocus(); });
    });
    connect(&window, &QWindow::windowStateChanged, this, [this] {
        if (!_window) return;
        const Qt::WindowStates now = _window->windowStates();
        const bool wasMinimized = _lastStates.testFlag(Qt::WindowMinimized);
        _lastStates = now;
        if (now.testFlag(Qt::WindowMinimized) && !wasMinimized) tell([](WindowListener &l) { l.onWindowMinimize(); });
        else if (wasMinimized && !now.testFlag(Qt::WindowMinimized))
            tell([](WindowListener &l) { l.onWindowRestore(); });
    });
    const auto moved = [this] { tell([](WindowListener &l) { l.onWindowMoved(); }); };
    connect(&window, &QWindow::xChanged, this, moved);
    connect(&window, &QWindow::yChanged, this, moved);
    const auto resized = [this] { tell([](WindowListener &l) { l.onWindowResized(); }); };
    connect(&window, &QWindow::widthChanged, this, resized);
    connect(&window, &QWindow::heightChanged, this, resized);
}

template <class Fn>
void QuickWindowService::tell(Fn fn) {
    // A listener may go while others are told: only those still registered are.
    const QList<WindowListener *> snapshot = _listeners;
    for (WindowListener *l : snapshot)
        if (_listeners.contains(l)) fn(*l);
}

QuickWindowService::~QuickWindowService() = default;

QCoro::Task<> QuickWindowService::ready() { co_return; }

void QuickWindowService::setTitleBarHidden(bool hidden) {
    if (_window) _window->setFlag(Qt::FramelessWindowHint, hidden);
}

void QuickWindowService::setMaximizable(bool maximizable) {
    _maximizable = maximizable;
    if (!_window) return;
    _window->setFlag(Qt::CustomizeWindowHint, true);
    _window->setFlag(Qt::WindowMaximizeButtonHint, maximizable);
}

std::optional<QRectF> QuickWindowService::pointerWorkArea() const {
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return std::nullopt;
    return QRectF(screen->availableGeometry());
}

QList<DisplayInfo> QuickWindowService::displays() const {
    QList<DisplayInfo> out;
    for (const QScreen *screen : QGuiApplication::screens())
        out.push_back(DisplayInfo{QPointF(screen->availableGeometry().topLeft()), QSizeF(screen->geometry().size())});
    return out;
}

void QuickWindowService::move(QPointF topLeft) {
    if (_window) _window->setPosition(topLeft.toPoint());
}

QCoro::Task<> QuickWindowService::waitUntilReadyToShow(QSizeF size, QSizeF minimumSize, QSizeF maximumSize) {
    if (_window) {
        _window->setMinimumSize(minimumSize.toSize());
        _window->setMaximumSize(maximumSize.toSize());
        _window->resize(size.toSize());
    }
    co_return;
}

void QuickWindowService::setMinimumSize(QSizeF size) {
    if (_window) _window->setMinimumSize(size.toSize());
}

void QuickWindowService::setMaximumSize(QSizeF size) {
    if (_window) _window->setMaximumSize(size.toSize());
}

void QuickWindowService::setResizable(bool resizable) {
    // Equal minimum and maximum sizes already fix it; the hint tells the
    // window manager to offer no resize handles either.
    if (!_window || resizable) return;
    _window->setMinimumSize(_window->size());
    _window->setMaximumSize(_window->size());
}

void QuickWindowService::setPreventClose(bool prevent) { _preventClose = prevent; }

void QuickWindowService::setOnCloseRequested(std::function<void()> handler) { _onCloseRequested = std::move(handler); }

bool QuickWindowService::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _window && event->type() == QEvent::Close && _preventClose) {
        event->ignore();
        if (_onCloseRequested) {
            // Out of the event's delivery: the handler may hide or end things.
            QTimer::singleShot(0, this, [this] {
                if (_onCloseRequested) _onCloseRequested();
            });
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void QuickWindowService::show() {
    if (!_window) return;
    setSkipTaskbar(false);
    _window->show();
    _window->requestActivate();
}

void QuickWindowService::hide() {
    if (!_window) return;
    _window->hide();
    setSkipTaskbar(true);
}

void QuickWindowService::focus() {
    if (_window) _window->requestActivate();
}

void QuickWindowService::setSkipTaskbar(bool skip) {
    _skipTaskbar = skip;
    // Best effort: Qt has no taskbar switch. A tool window has no taskbar
    // button with most window managers; the type changes only while the
    // window is hidden, so nothing visible is re-created.
    if (_window && !_window->isVisible()) applyTaskbarFlag();
}

void QuickWindowService::applyTaskbarFlag() {
    const Qt::WindowFlags flags = _window->flags();
    const Qt::WindowFlags type = _skipTaskbar ? Qt::Tool : Qt::Window;
    if ((flags & Qt::WindowType_Mask) != type) _window->setFlags((flags & ~Qt::WindowType_Mask) | type);
}

bool QuickWindowService::isVisible() const { return _window && _window->isVisible(); }

QPointF QuickWindowService::position() const { return _window ? QPointF(_window->position()) : QPointF(); }

QSizeF QuickWindowService::size() const { return _window ? QSizeF(_window->size()) : QSizeF(); }

void QuickWindowService::minimize() {
    if (_window) _window->showMinimized();
}

bool QuickWindowService::isOpen() const {
    return _window && _window->isVisible() && _window->visibility() != QWindow::Minimized;
}

void QuickWindowService::maximize() {
    // The shell refuses to maximise a window made not maximisable.
    if (_window && _maximizable) _window->showMaximized();
}

void QuickWindowService::unmaximize() {
    if (_window && isMaximized()) _window->showNormal();
}

bool QuickWindowService::isMaximized() const {
    return _window && _window->windowStates().testFlag(Qt::WindowMaximized);
}

void QuickWindowService::setAlwaysOnTop(bool onTop) {
    if (_window) _window->setFlag(Qt::WindowStaysOnTopHint, onTop);
}

bool QuickWindowService::isAlwaysOnTop() const {
    return _window && _window->flags().testFlag(Qt::WindowStaysOnTopHint);
}

void QuickWindowService::startDragging() {
    if (_window) _window->startSystemMove();
}

void QuickWindowService::addListener(WindowListener *listener) {
    if (!_listeners.contains(listener)) _listeners.push_back(listener);
}

void QuickWindowService::removeListener(WindowListener *listener) { _listeners.removeAll(listener); }

void QuickWindowService::afterNextFrame(std::function<void()> fn) {
    auto once = std::make_shared<std::function<void()>>(std::move(fn));
    const auto fire = [once] {
        if (!*once) return;
        auto f = std::exchange(*once, {});
        f();
    };
    if (_window && _window->isVisible() && _window->isExposed()) {
        // The frame that comes anyway: asking for one of our own would draw
        // a frame with nothing new in it before every deferred change.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(_window, &QQuickWindow::frameSwapped, this, [fire, connection] {
            QObject::disconnect(*connection);
            fire();
        });
        QTimer::singleShot(kFrameFallback, this, fire);
        return;
    }
    // A hidden window renders nothing: waiting for its frame would wait for ever.
    QTimer::singleShot(0, this, fire);
}
