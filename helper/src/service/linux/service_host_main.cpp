// pelko-service-host: plays the service manager's part for the helper service
// on Linux. Starts the service with a control channel, prints the status it
// reports, forwards control codes typed on standard input (one number a line)
// and sends stop on SIGINT or SIGTERM.
//
//   pelko-service-host <service executable>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "service/linux/control_channel.h"

extern char **environ;

namespace {

using namespace pelko::helper::linux_host;
using namespace std::chrono_literals;

// Carries signals into the main loop: the handler writes a byte to one end and poll watches the
// other.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where write is allowed but printf and the channel's calls are not; the
// stop itself is left to the main loop.
void onSignal(int signal) {
    const unsigned char s = static_cast<unsigned char>(signal);
    (void)!::write(signalPipe[1], &s, 1);
}

void describeEnd(pid_t pid, int raw) {
    if (WIFEXITED(raw)) std::printf("pelko-service-host: service %d ended with exit code %d\n", pid, WEXITSTATUS(raw));
    else if (WIFSIGNALED(raw))
        std::printf("pelko-service-host: service %d ended abnormally (signal %d)\n", pid, WTERMSIG(raw));
    std::fflush(stdout);
}

// Follows the shell convention for a death by signal: SIGKILL, number 9, gives 137.
int exitCodeOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <service executable>\n", argv[0]);
        return 2;
    }
    // Listening starts before the service is spawned, so its connect finds the socket even if
    // accept has not been reached. The listener lives until main returns and then removes the
    // socket and its folder.
    ControlListener listener;
    if (const auto error = listener.listen()) {
        std::fprintf(stderr, "pelko-service-host: %s\n", error->c_str());
        return 1;
    }
    // The pipe must exist before the handlers are installed. Non-blocking ends keep the handler
    // from stalling on a full pipe and let the draining loop below stop when it is empty.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);

    std::vector<std::string> envStore;
    // An inherited control entry is dropped, so the service finds the one added below and not that
    // of an outer host.
    for (char **e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, kControlEnv, std::strlen(kControlEnv)) != 0) envStore.emplace_back(*e);
    envStore.push_back(listener.environmentEntry());
    std::vector<char *> envp;
    // The pointers are taken after the last insertion, since growth of envStore could move the
    // strings they point into.
    for (auto &e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    char *childArgv[] = {argv[1], nullptr};
    // A group of its own: Ctrl-C in the terminal reaches the host only, which
    // then stops the service the way its manager would.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, so errno is not consulted.
    const int spawnError = ::posix_spawn(&pid, argv[1], nullptr, &attributes, childArgv, envp.data());
    ::posix_spawnattr_destroy(&attributes);
    if (const int error = spawnError; error != 0) {
        std::fprintf(stderr, "pelko-service-host: cannot start %s: %s\n", argv[1], std::strerror(error));
        return 1;
    }

    int raw = 0;
    // The service gets up to ten seconds to connect and then ten more to report.
    ServiceChannel channel(listener.accept(10s));
    std::optional<ServiceStatus> status;
    if (channel.fd() >= 0) status = channel.readStatus(10s);
    if (!status) {
        std::fprintf(stderr, "pelko-service-host: the service reported no status\n");
        // Tells a service that has already ended, whose own exit code is passed on, from one that
        // still runs without reporting and is killed and reaped.
        if (::waitpid(pid, &raw, WNOHANG) == pid) {
            describeEnd(pid, raw);
            return exitCodeOf(raw);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &raw, 0);
        return 1;
    }
    std::printf("pelko-service-host: service %d reported: %s\n", pid, describeStatus(*status).c_str());
    std::fflush(stdout);

    bool stdinOpen = true;
    std::string typed;
    for (;;) {
        // Checked on each turn; with the 200 ms poll timeout below, the end of an idle service is
        // noticed soon after it happens.
        if (::waitpid(pid, &raw, WNOHANG) == pid) {
            describeEnd(pid, raw);
            return exitCodeOf(raw);
        }
        // poll skips a negative descriptor. Once input has ended, a closed stdin would otherwise
        // report ready on each turn and make the loop spin.
        pollfd fds[2] = {{signalPipe[0], POLLIN, 0}, {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        // A signal also interrupts poll and leads here; its byte stays in the pipe and the next
        // poll reports it.
        if (::poll(fds, 2, 200) <= 0) continue;
        if (fds[0].revents & POLLIN) {
            unsigned char s = 0;
            // Empties the pipe, so several signals received together cause one stop.
            while (::read(signalPipe[0], &s, 1) == 1) {}
            std::printf("pelko-service-host: stopping the service\n");
            std::fflush(stdout);
            (void)channel.control(kControlStop, 2s);
            // Waits up to 50 times 100 ms, about five seconds, for the service to end by itself.
            for (int i = 0; i < 50 && ::waitpid(pid, &raw, WNOHANG) != pid; ++i) ::usleep(100000);
            // Once the loop has reaped the service, kill with signal 0 finds no such process and
            // the forced kill is skipped, leaving raw as the loop set it.
            if (::kill(pid, 0) == 0 && ::waitpid(pid, &raw, WNOHANG) != pid) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &raw, 0);
            }
            describeEnd(pid, raw);
            return 0;
        }
        // A closed pipe may report POLLHUP without POLLIN; the read has to happen anyway to see
        // the end of input.
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                stdinOpen = false;
                continue;
            }
            typed.append(buffer, static_cast<std::size_t>(n));
            // An unfinished line stays in typed: after "4\n7" code 4 is sent and "7" waits for its
            // line feed.
            for (std::size_t nl; (nl = typed.find('\n')) != std::string::npos;) {
                const std::string line = typed.substr(0, nl);
                typed.erase(0, nl + 1);
                char *end = nullptr;
                const unsigned long code = std::strtoul(line.c_str(), &end, 10);
                // strtoul also stops at the terminator for an empty line, so that case needs its
                // own test or it would be sent as code 0; "4x" stops at the x and is skipped.
                if (line.empty() || *end != '\0') continue;
                const auto answer = channel.control(static_cast<std::uint32_t>(code), 2s);
                if (answer) std::printf("pelko-service-host: control %lu answered %u\n", code, *answer);
                else std::printf("pelko-service-host: control %lu got no answer\n", code);
                std::fflush(stdout);
            }
        }
    }
}
