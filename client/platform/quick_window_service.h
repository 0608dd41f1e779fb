/*
 * Declares a window service that acts on one window made elsewhere and passed in by reference.
 * Calls from the client come in through the WindowService overrides, while the window's own events
 * can come in through eventFilter(). The two handler setters and the private flags hold what must
 * outlast a single call.
 */
#pragma once

// The window service over the program's Qt Quick window.

#include "platform/window_service.h"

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
    void centerOnPointerDisplay() override;
    [[nodiscard]] QList<DisplayInfo> displays() const override;
    void move(QPointF topLeft) override;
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
    [[nodiscard]] QPointF position() const override;
    [[nodiscard]] QSizeF size() const override;
    void setEventHandlers(WindowEventHandlers handlers) override;
    void afterNextFrame(std::function<void()> fn) override;

protected:
    // For an object this filter is installed on, Qt calls it before the object gets the event;
    // returning true keeps the event from that object, false lets it through.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyTaskbarFlag();

    // Not owned. QPointer turns null by itself when the window is destroyed, so a later call can
    // test it instead of following a dangling pointer.
    QPointer<QQuickWindow> _window;
    bool _preventClose = false;
    bool _skipTaskbar = false;
    std::function<void()> _onCloseRequested;
    WindowEventHandlers _events;
};
