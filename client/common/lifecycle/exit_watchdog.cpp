/*
 * Waits on a thread of its own for either a disarm or the limit, and calls the callback only in
 * the second case; a mutex guards the two flags.
 */
#include "common/lifecycle/exit_watchdog.h"

#include "platform/alt_signal_stack.h"

#include <cstdlib>

using namespace Qt::StringLiterals;

ExitWatchdog::ExitWatchdog(std::function<void()> onFire) : _onFire(std::move(onFire)) {}

ExitWatchdog::~ExitWatchdog() {
    {
        const std::lock_guard lock(_mutex);
        _disarmed = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
}

bool ExitWatchdog::armed() const {
    const std::lock_guard lock(_mutex);
    return _armed;
}

void ExitWatchdog::arm(std::chrono::milliseconds limit) {
    const std::lock_guard lock(_mutex);
    if (_armed) return;
    _armed = true;
    _thread = std::thread([this, limit] {
        AltSignalStack::ensureForThisThread();
        std::unique_lock lock(_mutex);
        // The predicate is checked before sleeping and after each wake-up, so neither an early
        // disarm nor a spurious wake-up is misread.
        if (_wake.wait_for(lock, limit, [this] { return _disarmed; })) return;
        // Unlocked first, so armed() does not block while the callback runs.
        lock.unlock();
        _onFire();
    });
}

void forceTerminate(const std::function<bool(std::chrono::milliseconds)> &lastStop,
                    const std::function<void(const QString &)> &log) {
    if (log) log(u"[exit] watchdog fired, force terminating"_s);
    if (lastStop) (void)lastStop(std::chrono::milliseconds(500));
    terminateProcess();
}

void terminateProcess() { std::_Exit(0); }
