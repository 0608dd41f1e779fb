/*
 * Takes the guard from its arguments to the release: the target is parsed, its process is waited
 * for, and then its proxy claim is undone, in that order. The wait uses a process descriptor where
 * the kernel offers one and falls back to polling. The desktop mirror is touched only after the
 * registry reports a restored setting.
 */
#include "guard/crash_guard.h"

#include "platform/desktop_proxy_mirror.h"
#include "platform/system_proxy_registry.h"

#include <QFile>

#include <cerrno>
#include <limits>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Alive and not a zombie.
bool running(pid_t pid) {
    // Signal 0 delivers nothing and only tests for the process; EPERM means it exists under
    // another user, so it counts as running.
    if (::kill(pid, 0) != 0 && errno != EPERM) return false;
    QFile stat(u"/proc/"_s + QString::number(pid) + u"/stat"_s);
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readLine(512);
    // The command name stands in parentheses and may itself contain ")", so the last one is
    // sought: in "42 (a) b) Z 1" the state letter is two characters after it.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

}  // namespace

std::optional<GuardTarget> parseGuardArguments(const QStringList &arguments) {
    if (arguments.size() != 3 || arguments[0] != u"--spawn"_s) return std::nullopt;
    bool pidOk = false;
    bool portOk = false;
    const qlonglong pid = arguments[1].toLongLong(&pidOk);
    const int port = arguments[2].toInt(&portOk);
    // The range is checked while the pid is still 64 bits wide, before the cast could cut it;
    // kill() would take 0 or a negative pid as a process group.
    if (!pidOk || !portOk || pid <= 1 || pid > std::numeric_limits<pid_t>::max() || port <= 0 || port > 65535)
        return std::nullopt;
    return GuardTarget{pid_t(pid), port};
}

void waitForProcessEnd(pid_t pid) {
#ifdef SYS_pidfd_open
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        // Readable once the process has exited. Each wait is bounded; the
        // guard has nothing else to do until then.
        pollfd p{fd, POLLIN, 0};
        int ready = 0;
        while ((ready = ::poll(&p, 1, 1000)) == 0 || (ready < 0 && errno == EINTR)) {}
        ::close(fd);
        if (ready > 0) return;
    } else if (errno == ESRCH) {
        // The process was gone before the descriptor could be opened.
        return;
    }
#endif
    // Kernels without process descriptors (or a failed poll): look every 100 ms.
    while (running(pid)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

GuardOutcome releaseAfterClient(Registry &registry, DesktopProxyMirror *mirror, const GuardTarget &client) {
    SystemProxyRegistry proxy(registry);
    // Snapshot and state are read before the release, since the mirror is given these earlier
    // values afterwards.
    const std::optional<QString> snapshot = proxy.desktopSnapshot();
    const auto before = proxy.state();
    if (!before) return GuardOutcome::failed;
    const auto released = proxy.releaseFor(client.pid, client.port);
    if (!released) return GuardOutcome::failed;
    if (released.value() != ProxyRelease::restored) return GuardOutcome::leftAlone;
    const int port = before->claimedServer ? before->claimedServer->section(u':', 1).toInt() : client.port;
    if (mirror && snapshot && port > 0) mirror->release(port, *snapshot);
    return GuardOutcome::released;
}
