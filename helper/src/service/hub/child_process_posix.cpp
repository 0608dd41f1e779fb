/*
 * Starts, checks and ends a child process through fork, execve, waitid and waitpid. spawnChild
 * opens two pipes: one carries the child's standard error to the caller, the other tells the
 * parent whether execve worked. A failed child writes its errno into the second pipe, while a
 * successful execve just closes it. The pid handed back must later go through terminateAndWait,
 * since childRunning leaves an ended child unreaped.
 */
#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "service/hub/child_process.h"
#include "service/hub/os_error.h"

extern char **environ;

namespace pelko::helper {

Outcome<SpawnedChild> spawnChild(const ProgramFile &program, const std::string &path, const std::string &arg) {
    int errPipe[2];
    int statusPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0) return Outcome<SpawnedChild>::failure(osErrorText(errno));
    UniqueHandle errRead(errPipe[0]);
    UniqueHandle errWrite(errPipe[1]);
    if (::pipe2(statusPipe, O_CLOEXEC) != 0) return Outcome<SpawnedChild>::failure(osErrorText(errno));
    UniqueHandle statusRead(statusPipe[0]);
    UniqueHandle statusWrite(statusPipe[1]);

    // Everything the child needs is ready before fork: in a multi-threaded
    // process only async-signal-safe calls may follow it.
    std::string argv0 = path;
    std::string argv1 = arg;
    char *argv[] = {argv0.data(), argv1.data(), nullptr};
    const std::string programPath = program.path().string();
    const int stderrWrite = errWrite.get();
    const int statusFd = statusWrite.get();

    const pid_t pid = ::fork();
    if (pid < 0) return Outcome<SpawnedChild>::failure(osErrorText(errno));
    if (pid == 0) {
        if (::dup2(stderrWrite, STDERR_FILENO) < 0) {
            const int e = errno;
            (void)!::write(statusFd, &e, sizeof e);
            ::_exit(127);
        }
        // Descriptors the service holds (its listening socket above all) must
        // not outlive it in the engine, or a restarted service could not bind.
        ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execve(programPath.c_str(), argv, environ);
        const int e = errno;
        (void)!::write(statusFd, &e, sizeof e);
        ::_exit(127);
    }
    // Both write ends go before the read below: while the parent held one, a successful execve
    // would never show as the end of the status pipe.
    errWrite.reset();
    statusWrite.reset();
    int childErrno = 0;
    ssize_t n;
    do {
        n = ::read(statusRead.get(), &childErrno, sizeof childErrno);
    } while (n < 0 && errno == EINTR);
    // A successful execve gives a read of 0 bytes; a full int is the errno of a failed dup2 or
    // execve, and that child is reaped here.
    if (n == static_cast<ssize_t>(sizeof childErrno)) {
        int raw = 0;
        while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {}
        return Outcome<SpawnedChild>::failure(osErrorText(childErrno));
    }
    SpawnedChild child;
    child.handles.pid = pid;
    child.stderrRead = std::move(errRead);
    return Outcome<SpawnedChild>::success(std::move(child));
}

bool childRunning(const ChildHandles &child) {
    if (child.pid <= 0) return false;
    siginfo_t info{};
    // WNOWAIT: an ended child stays to be reaped by terminateAndWait.
    if (::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    // With WNOHANG and no ended child, si_pid keeps the zero set above.
    return info.si_pid == 0;
}

void terminateAndWait(ChildHandles &child) {
    // kill with 0 or -1 would signal many processes instead of one child.
    if (child.pid <= 0) return;
    ::kill(child.pid, SIGKILL);
    int raw = 0;
    while (::waitpid(child.pid, &raw, 0) < 0 && errno == EINTR) {}
    // The system may give a reaped pid to another process, so it is forgotten.
    child.pid = -1;
}

long readPipe(NativeHandle pipe, char *buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(pipe, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        return n < 0 ? -1 : static_cast<long>(n);
    }
}

}  // namespace pelko::helper
