#pragma once

// Guarded execution of user actions (a failure is logged and shown instead of
// reaching the screens), the per-second run-time and traffic sampling, and
// page navigation.

#include "enum/enums.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class AppController;

namespace CommonControllerExt {

struct SafeRunOptions {
    // A failure as a short notice (true) or a message dialog (false).
    bool silence = true;
    std::optional<QString> title;
    std::function<void()> onStart;
    std::function<void()> onEnd;
};

// Runs the operation; true when it succeeded. A failure is logged at warning
// level as the title ("null" without one), " ===> ", the error, ", " and the
// trace, and shown; the dialog is not waited for. When even showing it fails,
// onEnd still runs and that failure reaches the caller.
QCoro::Task<bool> safeRunVoid(AppController &c, std::function<QCoro::Task<>()> operation, SafeRunOptions options = {});

// The operation's result, or none when it failed (as safeRunVoid).
template <class T>
QCoro::Task<std::optional<T>> safeRun(AppController &c, std::function<QCoro::Task<T>()> operation,
                                      SafeRunOptions options = {});

// safeRun with the tag's busy flag raised around the operation; its failures
// open the dialog unless `silence`.
QCoro::Task<bool> loadingRun(AppController &c, std::function<QCoro::Task<>()> operation,
                             std::optional<LoadingTag> tag = std::nullopt, bool silence = false,
                             std::optional<QString> title = std::nullopt);

// The run time in milliseconds since the recorded start; none when stopped.
QCoro::Task<> updateRunTime(AppController &c);
// How long the once-a-second update waits for each of its engine requests: an
// engine that leaves one unanswered must not stop the counters for good.
inline constexpr std::chrono::milliseconds trafficReadLimit{2000};
// The engine's current rate appended to the traffic ring, then its total;
// each read within trafficReadLimit.
QCoro::Task<> updateTraffic(AppController &c);

void toPage(AppController &c, PageLabel page);
void toProfiles(AppController &c);
// The hotkeys' mode action: rule → global, global → rule, direct → rule.
void updateMode(AppController &c);
[[nodiscard]] Mode nextMode(Mode mode);

}  // namespace CommonControllerExt

namespace CommonControllerExt::detail {
template <class T>
QCoro::Task<> assign(std::optional<T> &out, std::function<QCoro::Task<T>()> operation) {
    QCoro::Task<T> running = operation();
    out.emplace(co_await std::move(running));
}
}  // namespace CommonControllerExt::detail

template <class T>
QCoro::Task<std::optional<T>> CommonControllerExt::safeRun(AppController &c, std::function<QCoro::Task<T>()> operation,
                                                           SafeRunOptions options) {
    std::optional<T> out;
    QCoro::Task<bool> running = safeRunVoid(
        c, [&out, operation] { return detail::assign<T>(out, operation); }, std::move(options));
    if (!co_await std::move(running)) co_return std::nullopt;
    co_return out;
}
