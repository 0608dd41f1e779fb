#include "common/desktop/window.h"

#include "common/detached_task.h"
#include "common/desktop/render.h"
#include "common/task/worker.h"
#include "platform/services/window_service.h"

#include <QRectF>

#include <algorithm>
#include <cmath>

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
    const QSizeF size = windowSizeIn(service.pointerWorkArea());
    windowPosition(props, service, size);
    co_await service.waitUntilReadyToShow(size, size, size);
    service.setPreventClose(true);
    service.setMinimumSize(size);
    service.setMaximumSize(size);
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

QSizeF windowSizeIn(const std::optional<QRectF> &workArea) {
    if (!workArea || workArea->isEmpty()) return Window::kSize;
    return {std::min(Window::kSize.width(), workArea->width()), std::min(Window::kSize.height(), workArea->height())};
}

QPointF centredIn(const QRectF &workArea, QSizeF size) {
    // Whole pixels, as the window manager places windows.
    const double x = std::floor(workArea.x() + (workArea.width() - size.width()) / 2);
    const double y = std::floor(workArea.y() + (workArea.height() - size.height()) / 2);
    return {std::max(x, workArea.x()), std::max(y, workArea.y())};
}

void windowPosition(const WindowProps &props, WindowService &service, QSizeF size) {
    const double left = props.left.value_or(0);
    const double top = props.top.value_or(0);
    if (left == 0 && top == 0) {
        if (const std::optional<QRectF> area = service.pointerWorkArea()) service.move(centredIn(*area, size));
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
