/*
 * Stands in for the controller by sorting the shell's requests into three kinds. Hiding, exiting
 * and rendering go to the hooks in `Deps`, each tested first, so an unset one is skipped. Daily
 * activity is recorded by a detached coroutine that touches no member. The remaining requests are
 * only logged or ignored, and none is queued for later.
 */
#include "application/boot_shell_controller.h"

#include "common/analytics/analytics.h"
#include "common/caught.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/redact.h"
#include "common/render.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
// Catches everything itself, since the caller detaches it and awaits no result; a failure costs
// one info line in the log.
QCoro::Task<> dailyActive() {
    try {
        auto tracking = Analytics::instance().trackDailyActive();
        co_await std::move(tracking);
    } catch (...) {
        logCaught(u"daily active not recorded"_s, LogLevel::info);
    }
}
}  // namespace

BootShellController::BootShellController(Deps deps) : _deps(std::move(deps)) {}

void BootShellController::notYet(const QString &operation) const {
    CommonPrint::instance().log(u"[shell] "_s + operation + u": the controller is not attached yet"_s);
}

void BootShellController::updateStart() { notYet(u"updateStart"_s); }

void BootShellController::updateMode() { notYet(u"updateMode"_s); }

void BootShellController::changeMode(Mode mode) { notYet(u"changeMode "_s + pelko::enumName(mode)); }

void BootShellController::changeProxyUnifiedDebounce(const QString &, const QString &) {
    notYet(u"changeProxyUnifiedDebounce"_s);
}

void BootShellController::toPage(PageLabel label) { notYet(u"toPage "_s + pelko::enumName(label)); }

void BootShellController::handleBackOrExit() {
    // The window hides only if the hook is set and answers true; otherwise the request becomes a
    // normal, non-quiet exit.
    if (_deps.minimizeOnExit && _deps.minimizeOnExit()) {
        if (_deps.saveSettings) _deps.saveSettings();
        if (_deps.hideWindow) _deps.hideWindow();
        return;
    }
    handleExit(false);
}

void BootShellController::handleExit(bool quiet) {
    if (_exiting) return;  // once per process
    // Set before the hook runs, so a second request, even one made from inside the hook, returns
    // at once. The first call's `quiet` value therefore decides.
    _exiting = true;
    CommonPrint::instance().log(quiet ? u"[exit] quiet"_s : u"[exit] requested"_s);
    if (_deps.exit) _deps.exit(quiet);
}

void BootShellController::addProfileFormURL(const QString &url) {
    notYet(u"addProfileFormURL "_s + Redact::url(QUrl(url)));
}

void BootShellController::renderResume() {
    if (_deps.render) _deps.render->resume();
}

void BootShellController::renderPause() {
    if (_deps.render) _deps.render->pause();
}

void BootShellController::renderActive() {
    if (_deps.render) _deps.render->active();
}

void BootShellController::trackDailyActive() { runDetached(dailyActive()); }
