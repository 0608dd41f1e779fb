/*
 * Loads the exit view from a compiled-in QML component and hangs it on the window's content item,
 * reporting false when any step fails. After insertion nothing calls the view directly: the
 * overlay's two signals push its phase and visibility into QML properties.
 */
#include "views/exit/quick_exit_overlay_host.h"

#include "common/common_print.h"
#include "platform/services/window_service.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

QuickExitOverlayHost::QuickExitOverlayHost(QQuickWindow &window, QQmlEngine &engine, WindowService &service)
    : _window(&window), _engine(engine), _service(service) {}

bool QuickExitOverlayHost::insert(ExitingOverlay &overlay) {
    // `_window` is a QPointer, so it reads null once the window is destroyed.
    if (!_window || !_window->contentItem()) return false;
    QQmlComponent component(&_engine, QUrl(u"qrc:/qt/qml/Pelko/App/ExitingView.qml"_s));
    // Qt 6.4 crashes making a component that failed to load.
    if (!component.isReady()) {
        CommonPrint::instance().log(u"[exit] overlay unavailable: "_s + component.errorString(), LogLevel::warning);
        return false;
    }
    QObject *made =
        component.createWithInitialProperties({{u"phase"_s, overlay.phaseIndex()}, {u"shown"_s, overlay.isVisible()}});
    // The root may be an object that is not an item; it is then deleted here, as nothing owns it
    // yet.
    auto *view = qobject_cast<QQuickItem *>(made);
    if (!view) {
        CommonPrint::instance().log(u"[exit] overlay unavailable: "_s + component.errorString(), LogLevel::warning);
        delete made;
        return false;
    }
    // Owned by the window's content from here on, drawn above every page.
    view->setParent(_window->contentItem());
    // The QObject parent decides lifetime only; without the parent item the view would not be
    // drawn.
    view->setParentItem(_window->contentItem());
    view->setZ(1e6);
    // With `view` as context, the connection ends when the view dies.
    QObject::connect(&overlay, &ExitingOverlay::phaseChanged, view,
                     [view, &overlay] { view->setProperty("phase", overlay.phaseIndex()); });
    QObject::connect(&overlay, &ExitingOverlay::visibleChanged, view,
                     [view, &overlay] { view->setProperty("shown", overlay.isVisible()); });
    _view = view;
    return true;
}

void QuickExitOverlayHost::afterNextFrame(std::function<void()> fn) { _service.afterNextFrame(std::move(fn)); }
