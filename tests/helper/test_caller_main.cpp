// helper_test_caller: a tiny HTTP caller of the helper. Copied next to the
// helper under the client's name (PelkoClient) it shows that the client is let
// in; under any other name it shows that other programs are kept out.
//   helper_test_caller v4 <port> <method> <target> [<JSON body>]
//       one request over an IPv4 socket; prints "<status>\n<body>"
//   helper_test_caller v6 <port> <method> <target> [<JSON body>]
//       the same over an IPv6 socket to ::ffff:127.0.0.1
//   helper_test_caller lend <port> <method> <target> [<JSON body>]
//       the same over an IPv4 socket that a child also holds: the child runs
//       PelkoClient from this program's folder ("hold"), with the socket
//       inherited, for as long as the request takes
//   helper_test_caller conceal <port> <method> <target> [<JSON body>]
//       as lend, but the request is made by a thread with a table of
//       descriptors of its own, and the process itself closes the socket
//   helper_test_caller hold
//       waits to be killed
//   helper_test_caller hoard <count>
//       holds <count> more descriptors (as many as its limit allows), says
//       "ready" on standard output and waits to be killed
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <thread>

namespace {

int connectTo(const std::string &mode, std::uint16_t port) {
    if (mode == "v6") {
        const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        if (fd < 0 || ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &a.sin6_addr) != 1 ||
            ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            return -1;
        return fd;
    }
    // Lent sockets are inherited: no close-on-exec.
    const bool lent = mode == "lend" || mode == "conceal";
    const int fd = ::socket(AF_INET, SOCK_STREAM | (lent ? 0 : SOCK_CLOEXEC), 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) return -1;
    return fd;
}

std::string folderOfThisProgram() {
    std::string self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
    if (n <= 0) return {};
    self.resize(static_cast<std::size_t>(n));
    return self.substr(0, self.rfind('/') + 1);
}

// Starts the borrower and waits until it runs the client's executable.
pid_t lendTo(const std::string &client) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(client.c_str(), client.c_str(), "hold", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    for (int i = 0; i < 500; ++i) {
        std::string target(4096, '\0');
        const ssize_t n = ::readlink(exe.c_str(), target.data(), target.size());
        if (n > 0 && std::string(target.data(), static_cast<std::size_t>(n)) == client) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pid;
}

// Sends the request and reads the reply to its end, when the service closes
// its side.
std::optional<std::string> exchange(int fd, const std::string &request) {
    for (std::size_t done = 0; done < request.size();) {
        const ssize_t n = ::send(fd, request.data() + done, request.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return std::nullopt;
        done += static_cast<std::size_t>(n);
    }

    std::string reply;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) != 0;) {
        if (n < 0) return std::nullopt;
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    return reply;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 2 && std::string(argv[1]) == "hold") {
        for (;;) ::pause();
    }
    if (argc == 3 && std::string(argv[1]) == "hoard") {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        for (long i = std::atol(argv[2]); i > 0 && ::dup(STDOUT_FILENO) >= 0; --i) {}
        std::puts("ready");
        std::fflush(stdout);
        for (;;) ::pause();
    }
    if (argc != 5 && argc != 6) return 2;
    const std::string mode = argv[1];
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[2]));
    const std::string method = argv[3];
    const std::string body = argc == 6 ? argv[5] : "";
    std::string request =
        method + " " + argv[4] + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n";
    if (argc == 6) request += "Content-Type: application/json\r\n";
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;

    const int fd = connectTo(mode, port);
    if (fd < 0) return 1;
    const timeval limit{15, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    const pid_t borrower = mode == "lend" || mode == "conceal" ? lendTo(folderOfThisProgram() + "PelkoClient") : -1;
    std::optional<std::string> reply;
    if (mode == "conceal") {
        std::promise<void> unshared;
        std::promise<void> closed;
        std::thread asker([&] {
            if (::unshare(CLONE_FILES) != 0) std::_Exit(1);
            unshared.set_value();
            closed.get_future().wait();
            reply = exchange(fd, request);
        });
        unshared.get_future().wait();
        ::close(fd);  // the process's own table no longer holds it
        closed.set_value();
        asker.join();
    } else {
        reply = exchange(fd, request);
        ::close(fd);
    }
    if (borrower > 0) {
        ::kill(borrower, SIGKILL);
        ::waitpid(borrower, nullptr, 0);
    }
    if (!reply) return 1;
    const auto headEnd = reply->find("\r\n\r\n");
    if (!reply->starts_with("HTTP/1.1 ") || reply->size() < 12 || headEnd == std::string::npos) return 1;
    std::printf("%s\n%s", reply->substr(9, 3).c_str(), reply->substr(headEnd + 4).c_str());
    return 0;
}
