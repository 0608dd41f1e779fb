#include "common/desktop/window.h"

#include "common/detached_task.h"
#include "common/desktop/render.h"
#include "common/task/worker.h"
#include "platform/services/window_service.h"

#include <QRectF>

namespace {
bool inside(const QRectF &r, QPointF p) {
    return p.x() >= r.left() && p.x() < r.left() + r.width() && p.y() >= r.top() && p.y() < r.top() + r.height();
}
}  // namespace

Window::Window(Deps deps) : _deps(std::move(deps)) {}

QCoro::Task<> Window::init(WindowProps props) {
    if (_deps.acquireLock && !_deps.acquireLock()) {
        _deps.exitProcess();
        co_return;
    }
    // Each registration is a synced write to the user's registry, up to a few
    // hundred milliseconds on a busy disk: they start here, in their order, and
    // finish in the background. Nothing the window or the first frame shows
    // waits for them; only a link opened from outside later does.
    if (_deps.registerSchemes) runDetached(pelko::task::runInWorker(_deps.registerSchemes));
    WindowService &service = *_deps.service;
    co_await service.ready();
    service.setTitleBarHidden(true);
    service.setMaximizable(false);
    windowPosition(props, service);
    co_await service.waitUntilReadyToShow(kSize, kSize, kSize);
    service.setPreventClose(true);
    service.setMinimumSize(kSize);
    service.setMaximumSize(kSize);
    service.setResizable(false);
}

void Window::show() {
    if (_deps.render) _deps.render->resume();
    _deps.service->show();
    _deps.service->focus();
    _deps.service->setSkipTaskbar(false);
}

void Window::hide() {
    if (_deps.render) _deps.render->pause();
    _deps.service->hide();
    _deps.service->setSkipTaskbar(true);
}

void windowPosition(const WindowProps &props, WindowService &service) {
    const double left = props.left.value_or(0);
    const double top = props.top.value_or(0);
    if (left == 0 && top == 0) {
        service.centerOnPointerDisplay();
        return;
    }
    const QPointF topLeft(left, top);
    const QPointF bottomRight(left + props.width, top + props.height);
    for (const DisplayInfo &d : service.displays()) {
        if (!d.visibleTopLeft) continue;  // a display without a known corner cannot be tested
        const QRectF area(*d.visibleTopLeft, d.size);
        if (inside(area, topLeft) || inside(area, bottomRight)) {
            service.move(topLeft);
            return;
        }
    }
}
