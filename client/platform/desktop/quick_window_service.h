/*
 * Declares a window service bound to one QQuickWindow, which is passed in by reference and not
 * owned. Requests enter through the overridden methods, while events of watched objects enter
 * through eventFilter. The listeners and the close handler are kept here as the ways back to the
 * client.
 */
#pragma once

// The window service over the program's Qt Quick window.

#include "platform/services/window_service.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>

class QQuickWindow;

class QuickWindowService final : public QObject, public WindowService {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuickWindowService)

public:
    // `initialSize`: the size the window gets at once, so it can be centred
    // before the size options arrive.
    QuickWindowService(QQuickWindow &window, QSizeF initialSize);
    ~QuickWindowService() override;

    QCoro::Task<> ready() override;
    void setTitleBarHidden(bool hidden) override;
    void setMaximizable(bool maximizable) override;
    [[nodiscard]] std::optional<QRectF> pointerWorkArea() const override;
    [[nodiscard]] QList<DisplayInfo> displays() const override;
    void move(QPointF topLeft) override;
    // The sizes are taken by value, so a coroutine keeps its own copies across a suspension.
    QCoro::Task<> waitUntilReadyToShow(QSizeF size, QSizeF minimumSize, QSizeF maximumSize) override;
    void setMinimumSize(QSizeF size) override;
    void setMaximumSize(QSizeF size) override;
    void setResizable(bool resizable) override;
    void setPreventClose(bool prevent) override;
    void setOnCloseRequested(std::function<void()> handler) override;
    void show() override;
    void hide() override;
    void focus() override;
    void setSkipTaskbar(bool skip) override;
    [[nodiscard]] bool isVisible() const override;
    // Shown and not minimised (the heartbeat's "window open").
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] QPointF position() const override;
    [[nodiscard]] QSizeF size() const override;
    void minimize() override;
    void maximize() override;
    void unmaximize() override;
    [[nodiscard]] bool isMaximized() const override;
    void setAlwaysOnTop(bool onTop) override;
    [[nodiscard]] bool isAlwaysOnTop() const override;
    void startDragging() override;
    void addListener(WindowListener *listener) override;
    void removeListener(WindowListener *listener) override;
    void afterNextFrame(std::function<void()> fn) override;

protected:
    // Sees the events of an object only after being installed on it; returning true stops the
    // event there.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyTaskbarFlag();
    template <class Fn>
    void tell(Fn fn);

    // Becomes null when the window is destroyed, so the service may outlive it as long as the
    // pointer is tested before use.
    QPointer<QQuickWindow> _window;
    bool _preventClose = false;
    bool _skipTaskbar = false;
    bool _maximizable = true;
    Qt::WindowStates _lastStates;
    // Plain pointers that do not keep the listeners alive.
    QList<WindowListener *> _listeners;
    // Empty until a handler is set, and calling an empty std::function throws.
    std::function<void()> _onCloseRequested;
};
