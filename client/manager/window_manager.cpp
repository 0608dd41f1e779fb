/*
 * Turns window events into settings updates, render pauses and activity counts. The wiring is done
 * in attach, which hands the service lambdas that capture this, so the object must outlive the
 * service's use of them. Coroutine handlers are started detached, and nothing here waits for them.
 * A dependency left unset skips its step, except the log, which has a fallback.
 */
#include "manager/window_manager.h"

#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/render.h"
#include "platform/window_service.h"

using namespace Qt::StringLiterals;

WindowContainerState::WindowContainerState(WindowContainerDeps deps) : _deps(std::move(deps)) {
    if (!_deps.log) _deps.log = [](const QString &line) { CommonPrint::instance().log(line); };
}

void WindowContainerState::log(const QString &line) const { _deps.log(line); }

void WindowContainerState::trackDailyActive() const {
    if (_deps.trackDailyActive) _deps.trackDailyActive();
}

void WindowContainerState::attach() {
    // With no service the window counts as not visible, so an automatic launch is marked hidden
    // then too; the flag has to be set before the early return.
    _hiddenLaunch = _deps.autoStart && !(_deps.service && _deps.service->isVisible());
    if (!_deps.service) return;
    WindowEventHandlers handlers;
    handlers.moved = [this] { onWindowMoved(); };
    handlers.resized = [this] { runDetached(onWindowResized()); };
    handlers.minimized = [this] { runDetached(onWindowMinimize()); };
    handlers.restored = [this] { onWindowRestore(); };
    handlers.focused = [this] { onWindowFocus(); };
    _deps.service->setEventHandlers(std::move(handlers));
    if (_deps.onClose) {
        _deps.service->setPreventClose(true);
        _deps.service->setOnCloseRequested([this] { runDetached(onWindowClose()); });
    }
}

void WindowContainerState::onWindowMoved() {
    if (!_deps.service || !_deps.windowSetting) return;
    const QPointF at = _deps.service->position();
    // The change is applied to the props handed in, so only the position alters and a size stored
    // by a resize is kept.
    _deps.windowSetting->update([at](WindowProps props) {
        props.left = at.x();
        props.top = at.y();
        return props;
    });
}

QCoro::Task<> WindowContainerState::onWindowResized() {
    if (!_deps.service || !_deps.windowSetting) co_return;
    const QSizeF size = _deps.service->size();
    _deps.windowSetting->update([size](WindowProps props) {
        props.width = size.width();
        props.height = size.height();
        return props;
    });
}

QCoro::Task<> WindowContainerState::onWindowMinimize() {
    if (_deps.savePreferencesDebounce) _deps.savePreferencesDebounce();
    log(u"minimize"_s);
    if (_deps.render) _deps.render->pause();
    co_return;
}

void WindowContainerState::onWindowRestore() {
    log(u"restore"_s);
    if (_deps.render) _deps.render->resume();
    // A restore counts the day even after a hidden launch, and clearing the flag lets the next
    // focus count as well.
    _hiddenLaunch = false;
    trackDailyActive();
}

void WindowContainerState::onWindowFocus() {
    log(u"focus"_s);
    if (_deps.render) _deps.render->resume();
    // The first focus after a hidden automatic launch is not the user's visit.
    if (_hiddenLaunch) _hiddenLaunch = false;
    else trackDailyActive();
}

QCoro::Task<> WindowContainerState::onWindowClose() {
    if (!_deps.onClose) co_return;
    // The callable stays in _deps while its task runs, so the captures of a coroutine lambda live
    // as long as this object.
    QCoro::Task<> closing = _deps.onClose();
    co_await std::move(closing);
}
