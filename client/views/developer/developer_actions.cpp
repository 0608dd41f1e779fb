/*
 * Runs the developer page's three jobs as detached tasks, so each call returns without a result.
 * Two go straight to the controller's helpers, while pruning passes through a wrapper that turns
 * an exception into a log line.
 */
#include "views/developer/developer_actions.h"

#include "common/common_print.h"
#include "common/detached_task.h"
#include "controller/app_controller.h"
#include "controller/backup_controller_ext.h"
#include "controller/store_controller_ext.h"
#include "core/core_controller.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// Pruning reports to the log only: the page shows no result.
QCoro::Task<> pruneAndLog(AppController &c) {
    try {
        co_await BackupControllerExt::shakingStore(c);
    } catch (const std::exception &e) {
        CommonPrint::instance().log(u"prune cache: "_s + QString::fromUtf8(e.what()), LogLevel::warning);
    }
}

}  // namespace

void ControllerDeveloperActions::crashCore() { runDetached(_c.core().crash()); }

void ControllerDeveloperActions::clearData() {
    // The exit callback captures this plain pointer instead of `this`, so it needs only the
    // controller to be alive.
    AppController *c = &_c;
    runDetached(
        StoreControllerExt::handleClear(_c, _preferences, _database, _forgetSecrets, [c] { c->handleExit(false); }));
}

void ControllerDeveloperActions::pruneCache() { runDetached(pruneAndLog(_c)); }
