// Takes the single-instance lock on the path given, then starts a long-lived
// child program the way the client starts the engine, prints
// "ready <child pid>" and waits to be killed. A child that inherited the lock
// file would keep the lock after this program dies.
#include "common/desktop_hooks/lock.h"

#include <QString>

#include <csignal>
#include <cstdio>

#include <spawn.h>
#include <unistd.h>

extern char **environ;

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    if (!SingleInstanceLock::instance().acquire(QString::fromLocal8Bit(argv[1]))) {
        std::printf("held elsewhere\n");
        return 3;
    }
    char sleepProgram[] = "sleep";
    char seconds[] = "120";
    char *childArgs[] = {sleepProgram, seconds, nullptr};
    pid_t child = -1;
    if (::posix_spawnp(&child, "sleep", nullptr, nullptr, childArgs, environ) != 0) return 4;
    std::printf("ready %d\n", int(child));
    std::fflush(stdout);
    for (;;) ::pause();
}
