/*
 * Runs user actions behind one guard and refreshes the counters the screens show. safeRunVoid is
 * the centre: loadingRun reaches it after turning a loading tag into start and end hooks. Callers
 * learn only success or failure from the result, while the error text goes to the log and to a
 * notice or dialog. The counter updates write what they read straight into provider cells and have
 * no guard of their own.
 */
#include "controller/common_controller_ext.h"

#include "common/caught.h"
#include "common/clock.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "controller/app_controller.h"
#include "controller/setup_controller_ext.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "providers/state_container.h"
#include "state/global_state.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace CommonControllerExt {

namespace {

// The dialog is not waited for; a failure of its own goes to the log.
QCoro::Task<> showDetached(QCoro::Task<std::optional<bool>> showing) {
    try {
        co_await std::move(showing);
    } catch (...) {
        logCaught(u"message dialog"_s);
    }
}

}  // namespace

QCoro::Task<bool> safeRunVoid(AppController &c, std::function<QCoro::Task<>()> operation, SafeRunOptions options) {
    // Taken before the work starts, because after the await the controller may be gone and `c`
    // must not be touched until this token has been asked.
    const Lifetime::Token life = c.lifetime();
    std::exception_ptr failure;
    try {
        // Inside the guard on purpose: a throwing onStart is reported like a failed operation.
        if (options.onStart) options.onStart();
        QCoro::Task<> running = operation();
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    // The controller went while the work waited on the engine (the engine's
    // link ends its calls as it goes): there is no one left to tell.
    if (life.ended()) co_return false;
    if (!failure) {
        if (options.onEnd) options.onEnd();
        co_return true;
    }
    const QString error = exceptionMessage(failure);
    // No stack trace of C++ exceptions is kept; the line keeps its shape.
    CommonPrint::instance().log(options.title.value_or(u"null"_s) + u" ===> "_s + error + u", "_s, LogLevel::warning);
    GlobalState &global = c.global();
    if (options.silence) {
        global.showNotifier(error);
    } else if (global.canShowMessage()) {
        MessageRequest request;
        request.message = error;
        request.title = options.title.value_or(AppLocalizations().tip());
        // Detached, so onEnd below runs while the dialog is still open; a busy flag does not stay
        // up until the user answers.
        runDetached(showDetached(global.showMessage(std::move(request))));
    } else {
        if (options.onEnd) options.onEnd();
        throw std::runtime_error("no view is up to show: " + error.toStdString());
    }
    if (options.onEnd) options.onEnd();
    co_return false;
}

QCoro::Task<bool> loadingRun(AppController &c, std::function<QCoro::Task<>()> operation, std::optional<LoadingTag> tag,
                             bool silence, std::optional<QString> title) {
    SafeRunOptions options;
    options.silence = silence;
    options.title = std::move(title);
    if (tag) {
        // The hooks hold a reference into the controller's state. That relies on safeRunVoid
        // skipping onEnd once the controller's lifetime has ended.
        ViewCells &view = c.ref().view;
        const LoadingTag t = *tag;
        options.onStart = [&view, t] { view.startLoading(t); };
        options.onEnd = [&view, t] { view.stopLoading(t); };
    }
    QCoro::Task<bool> running = safeRunVoid(c, std::move(operation), std::move(options));
    co_return co_await std::move(running);
}

QCoro::Task<> updateRunTime(AppController &c) {
    const auto &start = c.global().startTime;
    if (!start) {
        c.ref().app.runTimeProvider.set(std::nullopt);
        co_return;
    }
    // Milliseconds between two clock readings: a start 1.5 s ago gives 1500.
    c.ref().app.runTimeProvider.set(Clock::instance().now().toMSecsSinceEpoch() - start->toMSecsSinceEpoch());
    co_return;
}

QCoro::Task<> updateTraffic(AppController &c) {
    const bool onlyProxy = c.ref().config.appSettingProvider.value().onlyStatisticsProxy;
    QCoro::Task<Traffic> reading = c.core().getTraffic(onlyProxy, trafficReadLimit);
    const Traffic traffic = co_await std::move(reading);
    // Read after the await, so the sample joins the ring as it is now. The new value is a copy,
    // which leaves lists already handed to readers unchanged; without a ring yet, one of 30 places
    // is begun.
    const Ring<Traffic> ring = c.ref().app.trafficsProvider.value();
    auto next =
        std::make_shared<FixedList<Traffic>>(ring ? ring->maxLength() : 30, ring ? ring->list() : QList<Traffic>{});
    next->add(traffic);
    c.ref().app.trafficsProvider.set(std::move(next));
    QCoro::Task<Traffic> total = c.core().getTotalTraffic(onlyProxy, trafficReadLimit);
    c.ref().app.totalTrafficProvider.set(co_await std::move(total));
}

void toPage(AppController &c, PageLabel page) { c.ref().app.currentPageLabelProvider.set(page); }

void toProfiles(AppController &c) { toPage(c, PageLabel::profiles); }

Mode nextMode(Mode mode) { return mode == Mode::rule ? Mode::global : Mode::rule; }

void updateMode(AppController &c) {
    SetupControllerExt::changeMode(c, nextMode(c.ref().config.patchClashConfigProvider.value().mode));
}

}  // namespace CommonControllerExt
