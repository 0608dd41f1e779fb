/*
 * Gathers what a logs page needs from the controller and makes a new page object for each opening.
 * The export is a closure kept here and copied into each page. It starts a detached coroutine that
 * refers to the controller and the picker but not to a page, so those two must outlive a running
 * export.
 */
#include "views/logs/logs_services.h"

#include "common/desktop/render.h"
#include "common/detached_task.h"
#include "common/throttler.h"
#include "controller/app_controller.h"
#include "controller/common_controller_ext.h"
#include "controller/logs_controller_ext.h"
#include "l10n/app_localizations.h"
#include "providers/state_container.h"
#include "state/global_state.h"
#include "views/logs/logs_page.h"

#include <QJSEngine>
#include <QTimer>

namespace {

// "Export Success" only when a place was chosen; a failure is logged and
// shown under the export's title by the guarded runner.
QCoro::Task<> exportWithMessages(AppController &c, FilePicker &picker) {
    const AppLocalizations texts;
    CommonControllerExt::SafeRunOptions options;
    options.silence = false;
    options.title = texts.exportLogs();
    // Shared because the operation is moved into the runner while its result is read here
    // afterwards. It stays false if the export throws before the assignment.
    auto saved = std::make_shared<bool>(false);
    std::function<QCoro::Task<>()> operation = [&c, &picker, saved]() -> QCoro::Task<> {
        *saved = co_await LogsControllerExt::exportLogs(c, picker);
    };
    auto run = CommonControllerExt::safeRunVoid(c, std::move(operation), std::move(options));
    const bool ok = co_await std::move(run);
    if (!ok || !*saved) co_return;
    MessageRequest message;
    message.message = texts.exportSuccess();
    message.title = texts.tip();
    runDetached(c.global().showMessage(std::move(message)));
}

}  // namespace

LogsServices::LogsServices(StateCell<Ring<Log>> &ring, Throttler &throttler, AfterNextFrame afterNextFrame,
                           std::function<void()> exportLogs, QObject *parent)
    : QObject(parent), _ring(ring), _throttler(throttler), _afterNextFrame(std::move(afterNextFrame)),
      _export(std::move(exportLogs)) {}

std::unique_ptr<LogsServices> LogsServices::forController(AppController &c, FilePicker *picker, QObject *parent) {
    AfterNextFrame afterNextFrame = c.options().afterNextFrame;
    // Without a frame hook in the options, a zero timer runs the work on a later pass of the event
    // loop.
    if (!afterNextFrame) afterNextFrame = [](std::function<void()> fn) { QTimer::singleShot(0, std::move(fn)); };
    std::function<void()> exportLogs;
    if (picker) exportLogs = [&c, picker] { runDetached(exportWithMessages(c, *picker)); };
    auto services = std::make_unique<LogsServices>(c.ref().app.logsProvider, Throttler::instance(),
                                                   std::move(afterNextFrame), std::move(exportLogs), parent);
    services->_render = c.shell().render;
    return services;
}

LogsServices::~LogsServices() = default;

LogsPage *LogsServices::createLogsPage() {
    auto page = std::make_unique<LogsPage>(_ring, _throttler, _afterNextFrame, _export);
    followRender(_render.data(), page.get());
    // The page is made without a parent, so after release() it is the script engine's ownership
    // that frees it; C++ must not delete it as well.
    QJSEngine::setObjectOwnership(page.get(), QJSEngine::JavaScriptOwnership);
    return page.release();
}
