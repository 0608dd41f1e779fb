/*
 * Joins the window's events to the controller, the window settings and the login entry. The
 * constructor fills in defaults first, then subscribes to the settings, the back block and both
 * window channels; the destructor detaches from the window and its extension in reverse. Resume
 * and pause calls follow focus, restore and minimise, while one flag, _autoStartFocusPending,
 * decides whether a focus also counts as daily activity.
 */
#include "manager/shell/window_manager.h"

#include "common/common_print.h"
#include "common/debouncer.h"
#include "controller/shell_controller.h"
#include "providers/state_container.h"
#include "widgets/back_block.h"

using namespace Qt::StringLiterals;

WindowManager::WindowManager(Deps deps, QObject *parent) : QObject(parent), _deps(std::move(deps)) {
    if (!_deps.debouncer) _deps.debouncer = &Debouncer::instance();
    if (!_deps.log) _deps.log = [](const QString &line) { CommonPrint::instance().log(line); };
    _autoStartFocusPending = _deps.autoStart;
    // A window already shown has been seen: its first focus is the user's.
    if (_autoStartFocusPending && _deps.window.isVisible()) _autoStartFocusPending = false;

    _deps.container.config.appSettingProvider.listen(
        this, [this](const AppSettingProps &prev, const AppSettingProps &next) {
            // The listener hears of other application settings as well; without this check they
            // would restart the debounce.
            if (prev.autoLaunch == next.autoLaunch) return;
            const bool wanted = next.autoLaunch;
            // The wanted value and the callback are captured by copy, so the delayed call doesn't
            // reach back into this manager. Switching on and then off within the delay should
            // leave just the last call, with false.
            _deps.debouncer->call(FunctionTag::autoLaunch, [update = _deps.updateAutoLaunch, wanted] {
                if (update) update(wanted);
            });
        });

    // The controller reads the flag; the block itself decides below.
    const auto mirrorBlock = [this] { _deps.container.app.backBlockProvider.set(_deps.backBlock.isBlocked()); };
    connect(&_deps.backBlock, &BackBlock::isBlockedChanged, this, mirrorBlock);
    // The signal reports later changes only, so the state at construction is copied by hand.
    mirrorBlock();

    _deps.windowExt.addListener(this);
    _deps.window.addListener(this);
    // A close request is this manager's to decide, never the window's own.
    _deps.window.setPreventClose(true);
    _deps.window.setOnCloseRequested([this] { onWindowClose(); });
}

WindowManager::~WindowManager() {
    // The callback captures this manager, so it has to be gone before the object is.
    _deps.window.setOnCloseRequested({});
    _deps.window.removeListener(this);
    _deps.windowExt.removeListener(this);
}

void WindowManager::log(const QString &line) const { _deps.log(line); }

void WindowManager::onWindowClose() {
    // A page in search mode takes the request and only leaves its search.
    if (_deps.backBlock.handleBack()) {
        log(u"close request: a page leaves its search mode"_s);
        return;
    }
    _deps.controller.handleBackOrExit();
}

void WindowManager::onShouldTerminate() { _deps.controller.handleExit(true); }

void WindowManager::onWindowFocus() {
    log(u"focus"_s);
    _deps.controller.renderResume();
    if (_autoStartFocusPending) {
        // The login entry's start: the first focus is not the user's.
        _autoStartFocusPending = false;
        // Rendering has already resumed above; only the activity count is left out, and the next
        // focus is counted.
        return;
    }
    _deps.controller.trackDailyActive();
}

void WindowManager::onWindowMinimize() {
    _deps.container.savePreferencesDebounce();
    log(u"minimize"_s);
    _deps.controller.renderPause();
}

void WindowManager::onWindowRestore() {
    log(u"restore"_s);
    _deps.controller.renderResume();
    // A restore settles the pending first focus, so a focus that follows it is counted too.
    _autoStartFocusPending = false;
    _deps.controller.trackDailyActive();
}

void WindowManager::onWindowResized() {
    const QSizeF size = _deps.window.size();
    // The update starts from the settings as they are and replaces two fields, so a resize leaves
    // the stored position alone, as a move leaves the size.
    _deps.container.config.windowSettingProvider.update([size](WindowProps props) {
        props.width = size.width();
        props.height = size.height();
        return props;
    });
}

void WindowManager::onWindowMoved() {
    const QPointF at = _deps.window.position();
    _deps.container.config.windowSettingProvider.update([at](WindowProps props) {
        props.left = at.x();
        props.top = at.y();
        return props;
    });
}

#include "moc_window_manager.cpp"
