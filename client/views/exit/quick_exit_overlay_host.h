#pragma once

// The exit overlay's host in the program's Qt Quick window: the exit view is
// made from "ExitingView.qml" of Pelko.App, placed over the window's content
// above everything, and follows the overlay's phase and visibility.

#include "controller/exiting_overlay.h"

#include <QPointer>
#include <QQuickItem>

class QQmlEngine;
class QQuickWindow;
class WindowService;

class QuickExitOverlayHost final : public ExitOverlayHost {
public:
    QuickExitOverlayHost(QQuickWindow &window, QQmlEngine &engine, WindowService &service);

    bool insert(ExitingOverlay &overlay) override;
    void afterNextFrame(std::function<void()> fn) override;

    // The inserted view, for tests.
    [[nodiscard]] QQuickItem *view() const { return _view; }

private:
    QPointer<QQuickWindow> _window;
    QQmlEngine &_engine;
    WindowService &_service;
    QPointer<QQuickItem> _view;
};
