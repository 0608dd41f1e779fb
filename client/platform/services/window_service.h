#pragma once

// The main window as the window-management service offers it: decorations,
// size, place, visibility, close interception, the header's operations
// (minimise, maximise, always on top, dragging), the window's events and a
// hook after the next frame.

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <QCoroTask>

#include <functional>
#include <optional>

// One display: its visible top-left corner (none when unknown) and its full size.
struct DisplayInfo {
    std::optional<QPointF> visibleTopLeft;
    QSizeF size;
};

// The window's events, delivered on the UI thread to every registered
// listener: given the focus, minimised, restored from minimised, resized, moved.
class WindowListener {
public:
    virtual ~WindowListener() = default;
    virtual void onWindowFocus() {}
    virtual void onWindowMinimize() {}
    virtual void onWindowRestore() {}
    virtual void onWindowResized() {}
    virtual void onWindowMoved() {}
};

class WindowService {
public:
    virtual ~WindowService() = default;

    // Completes once the native window can take the calls below.
    virtual QCoro::Task<> ready() = 0;
    // No system title bar: the client draws its own header and buttons.
    virtual void setTitleBarHidden(bool hidden) = 0;
    virtual void setMaximizable(bool maximizable) = 0;
    // The work area (the display less its panels, in logical pixels) of the
    // display holding the pointer, else of the primary one; none without a display.
    [[nodiscard]] virtual std::optional<QRectF> pointerWorkArea() const = 0;
    [[nodiscard]] virtual QList<DisplayInfo> displays() const = 0;
    virtual void move(QPointF topLeft) = 0;
    // Applies the size options; completes when the window can be shown.
    virtual QCoro::Task<> waitUntilReadyToShow(QSizeF size, QSizeF minimumSize, QSizeF maximumSize) = 0;
    virtual void setMinimumSize(QSizeF size) = 0;
    virtual void setMaximumSize(QSizeF size) = 0;
    virtual void setResizable(bool resizable) = 0;
    // A close request no longer closes the window; `onCloseRequested` runs instead.
    virtual void setPreventClose(bool prevent) = 0;
    virtual void setOnCloseRequested(std::function<void()> handler) = 0;

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    virtual void setSkipTaskbar(bool skip) = 0;
    [[nodiscard]] virtual bool isVisible() const = 0;
    // The window's top-left corner and size, in logical pixels.
    [[nodiscard]] virtual QPointF position() const = 0;
    [[nodiscard]] virtual QSizeF size() const = 0;

    // The header's operations. A window that is not maximisable refuses to
    // maximise: isMaximized() stays false.
    virtual void minimize() = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    [[nodiscard]] virtual bool isMaximized() const = 0;
    virtual void setAlwaysOnTop(bool onTop) = 0;
    [[nodiscard]] virtual bool isAlwaysOnTop() const = 0;
    // Lets the window manager move the window with the pointer that is down.
    virtual void startDragging() = 0;

    virtual void addListener(WindowListener *listener) = 0;
    virtual void removeListener(WindowListener *listener) = 0;

    // Runs `fn` once after the next frame, without asking for one: when none
    // comes within a frame's time, then; for a window that draws no frame
    // (hidden, minimised) after the current event-loop turn instead.
    virtual void afterNextFrame(std::function<void()> fn) = 0;
};
