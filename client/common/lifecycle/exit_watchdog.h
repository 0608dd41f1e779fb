#pragma once

// The exit's last resort: once armed, it ends the process when the limit
// passes, whatever the exit is still waiting for. It runs on a thread of its
// own, so a UI thread that is stuck cannot hold it up.

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class ExitWatchdog {
public:
    // `onFire` runs on the watchdog's thread when the limit passes; it is
    // expected to end the process.
    explicit ExitWatchdog(std::function<void()> onFire);
    ~ExitWatchdog();  // disarms and joins
    ExitWatchdog(const ExitWatchdog &) = delete;
    ExitWatchdog &operator=(const ExitWatchdog &) = delete;

    // Once; later calls change nothing.
    void arm(std::chrono::milliseconds limit);
    [[nodiscard]] bool armed() const;

private:
    std::function<void()> _onFire;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    bool _armed = false;
    bool _disarmed = false;
    std::thread _thread;
};

// What the watchdog does when it fires: logs "[exit] watchdog fired, force
// terminating", asks once more that the system proxy be let go (`lastStop`,
// given at most 500 ms, skipped when empty) and ends the process with exit
// code 0. Safe to call from any thread.
[[noreturn]] void forceTerminate(const std::function<bool(std::chrono::milliseconds limit)> &lastStop,
                                 const std::function<void(const QString &line)> &log);

// Ends the process at once with exit code 0.
[[noreturn]] void terminateProcess();
