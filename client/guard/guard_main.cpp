// PelkoClientGuard: started by the client the first time it sets the system
// proxy, with "--spawn", the client's process id and the mixed port. It waits
// for the client to end and then lets go of the system proxy the client left
// behind, if any; then it ends. Exit codes: 0 done, 2 wrong arguments, 1 the
// registry could not be read or written.

#include "guard/crash_guard.h"
#include "platform/desktop_proxy_mirror.h"
#include "platform/file_registry.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const auto target = parseGuardArguments(arguments);
    if (!target) {
        std::fprintf(stderr, "usage: PelkoClientGuard --spawn <pid> <port>\n");
        return 2;
    }
    waitForProcessEnd(target->pid);
    FileRegistry registry(FileRegistry::defaultPath());
    const auto mirror = DesktopProxyMirror::forThisDesktop();
    switch (releaseAfterClient(registry, mirror.get(), *target)) {
    case GuardOutcome::released:
        std::fprintf(stderr, "[crash-guard] system proxy released for the client %d\n", int(target->pid));
        return 0;
    case GuardOutcome::leftAlone:
        return 0;
    case GuardOutcome::failed:
        std::fprintf(stderr, "[crash-guard] registry unavailable\n");
        return 1;
    }
    return 0;
}
