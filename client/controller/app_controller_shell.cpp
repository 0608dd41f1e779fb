// The controller as the desktop shell sees it: each request of the tray,
// hotkeys, window and header goes to its extension group, and the ones that
// run on are started detached (their failures reach the crash report, never
// the event loop).

#include "common/analytics/analytics.h"
#include "common/caught.h"
#include "common/detached_task.h"
#include "common/desktop/render.h"
#include "controller/app_controller.h"
#include "controller/common_controller_ext.h"
#include "controller/exit_controller_ext.h"
#include "controller/profile_controller_ext.h"
#include "controller/proxies_controller_ext.h"
#include "controller/setup_controller_ext.h"
#include "controller/start_controller_ext.h"
#include "state/global_state.h"

using namespace Qt::StringLiterals;

namespace {
// Used when the shell supplies no tracker of its own. Whatever is thrown, while the task is being
// made or while it is awaited, ends here as an info line, so a failed record is not reported as a
// failure of the detached task.
QCoro::Task<> dailyActive() {
    try {
        auto tracking = Analytics::instance().trackDailyActive();
        co_await std::move(tracking);
    } catch (...) {
        logCaught(u"daily active not recorded"_s, LogLevel::info);
    }
}
}  // namespace

// Returns without waiting for the coroutine, which goes on using this controller by reference
// after the call. The caller learns neither when it ends nor how, and the same holds for the other
// requests here started through runDetached.
void AppController::updateStart() { runDetached(CommonControllerExt::updateStart(*this)); }

void AppController::updateMode() { CommonControllerExt::updateMode(*this); }

void AppController::changeMode(Mode mode) { SetupControllerExt::changeMode(*this, mode); }

void AppController::changeProxyUnifiedDebounce(const QString &groupName, const QString &proxyName) {
    ProxiesControllerExt::changeProxyUnifiedDebounce(*this, groupName, proxyName);
}

void AppController::updateGroupsDebounce() { ProxiesControllerExt::updateGroupsDebounce(*this); }

void AppController::tryCheckIp() { SetupControllerExt::tryCheckIp(*this); }

void AppController::toPage(PageLabel label) { CommonControllerExt::toPage(*this, label); }

void AppController::handleBackOrExit() { runDetached(SystemControllerExt::handleBackOrExit(*this)); }

void AppController::handleExit(bool quiet) { runDetached(SystemControllerExt::handleExit(*this, quiet)); }

void AppController::addProfileFormURL(const QString &url) {
    runDetached(ProfilesControllerExt::addProfileFromLink(*this, url));
}

// The shell's render is optional: without one, resume, pause and active do nothing, so callers
// need not ask first.
void AppController::renderResume() {
    if (_shell.render) _shell.render->resume();
}

void AppController::renderPause() {
    if (_shell.render) _shell.render->pause();
}

void AppController::renderActive() {
    if (_shell.render) _shell.render->active();
}

// The shell's own tracker takes precedence and the built-in one runs only without it, so a single
// call is never recorded through both.
void AppController::trackDailyActive() {
    if (_shell.trackDailyActive) _shell.trackDailyActive();
    else runDetached(dailyActive());
}
