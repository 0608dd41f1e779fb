#pragma once

// The crash guard's work: wait for the client to end, then let go of the
// system proxy if the client left it pointing at its port. Only a setting the
// client recorded as its own claim, still enabled and still at that port, is
// touched: a proxy the user or another program set meanwhile is left alone.

#include <QStringList>

#include <sys/types.h>

#include <chrono>
#include <optional>

class DesktopProxyMirror;
class Registry;

struct GuardTarget {
    pid_t pid = 0;
    int port = 0;
};

// "--spawn <client pid> <mixed port>", as the client starts the guard.
[[nodiscard]] std::optional<GuardTarget> parseGuardArguments(const QStringList &arguments);

// Returns once the process has ended (or is a zombie nobody has reaped yet).
void waitForProcessEnd(pid_t pid);

enum class GuardOutcome {
    released,   // the client's setting was put back to what it replaced
    leftAlone,  // nothing of the client's to let go of
    failed,     // the registry could not be read or written
};

// After the client has ended: releases its claim, at whatever port it points
// now (the port may have moved since the guard started), and the desktop
// mirror with it when there is one. A claim that records no client is
// released only for the port the guard was started with.
[[nodiscard]] GuardOutcome releaseAfterClient(Registry &registry, DesktopProxyMirror *mirror,
                                              const GuardTarget &client);
