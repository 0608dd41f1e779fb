// Arms the exit watchdog for the given milliseconds and then blocks its main
// thread far longer, as a stuck UI thread would.

#include "common/lifecycle/exit_watchdog.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    const std::chrono::milliseconds limit(std::stoi(argv[1]));
    ExitWatchdog watchdog([] {
        forceTerminate(
            [](std::chrono::milliseconds l) {
                std::printf("last stop within %lldms\n", static_cast<long long>(l.count()));
                std::fflush(stdout);
                return true;
            },
            [](const QString &line) {
                std::printf("%s\n", line.toUtf8().constData());
                std::fflush(stdout);
            });
    });
    watchdog.arm(limit);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    std::printf("main thread woke\n");
    return 3;
}
