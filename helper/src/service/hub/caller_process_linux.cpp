#include <dirent.h>
#include <linux/kcmp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/hub/caller_process.h"
#include "service/hub/caller_socket_linux.h"

namespace pelko::helper {
namespace {

struct DirCloser {
    void operator()(DIR *dir) const { ::closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

std::optional<std::string> readLink(const std::string &path) {
    std::string buffer(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

// Whether the process runs as `uid`: its /proc folder belongs to its
// effective uid (also when it made itself undumpable), one call and no read.
// A set-user-id program runs as its owner, root as a rule, and counts as that.
bool runsAs(DIR *proc, const char *pid, uid_t uid) {
    struct stat st {};
    return ::fstatat(::dirfd(proc), pid, &st, 0) == 0 && st.st_uid == uid;
}

bool tableHolds(const std::string &fdDir, const std::string &target) {
    const Dir dir(::opendir(fdDir.c_str()));
    if (!dir) return false;
    while (const dirent *e = ::readdir(dir.get())) {
        if (e->d_name[0] == '.') continue;
        if (readLink(fdDir + "/" + e->d_name) == target) return true;
    }
    return false;
}

bool isNumber(std::string_view name) {
    return !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process's descriptors, and those of any of its threads that made a
// table of its own (unshare): a thread could otherwise keep the socket out of
// sight while the process itself has closed it.
bool holdsSocket(const std::string &pid, const std::string &target) {
    if (tableHolds("/proc/" + pid + "/fd", target)) return true;
    const std::string taskDir = "/proc/" + pid + "/task";
    const Dir tasks(::opendir(taskDir.c_str()));
    if (!tasks) return false;
    const long leader = std::strtol(pid.c_str(), nullptr, 10);
    while (const dirent *e = ::readdir(tasks.get())) {
        const std::string tid = e->d_name;
        if (!isNumber(tid) || tid == pid) continue;
        // 0: the thread shares the process's table, already read.
        if (::syscall(SYS_kcmp, leader, std::strtol(tid.c_str(), nullptr, 10), KCMP_FILES, 0, 0) == 0) continue;
        if (tableHolds(taskDir + "/" + tid + "/fd", target)) return true;
    }
    return false;
}

std::optional<std::string> clientPath() {
    const auto self = readLink("/proc/self/exe");
    if (!self) return std::nullopt;
    const auto slash = self->rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    return self->substr(0, slash + 1) + "PelkoClient";
}

}  // namespace

std::optional<Caller> trustedCaller(TcpEndpoint peer, TcpEndpoint local) {
    const auto socket = findCallerSocket(peer, local);
    if (!socket) return std::nullopt;
    // A socket root made is root's to hand on.
    if (socket->owner == 0) return Caller{"0", true};
    const auto client = clientPath();
    if (!client) return std::nullopt;

    // Only the owner's processes are looked at, and an owner that runs no
    // client at all is refused before anybody's descriptors are read.
    std::vector<std::string> clients;
    std::vector<std::string> others;
    {
        const Dir proc(::opendir("/proc"));
        if (!proc) return std::nullopt;
        while (const dirent *e = ::readdir(proc.get())) {
            if (!isNumber(e->d_name) || !runsAs(proc.get(), e->d_name, socket->owner)) continue;
            const std::string pid = e->d_name;
            (readLink("/proc/" + pid + "/exe") == *client ? clients : others).push_back(pid);
        }
    }
    if (clients.empty()) return std::nullopt;

    // Every one of them that holds the socket must be the client: a program
    // that hands its connection to a client it started is still the one asking.
    const std::string target = "socket:[" + socket->inode + "]";
    for (const auto &pid : others)
        if (holdsSocket(pid, target)) return std::nullopt;
    for (const auto &pid : clients)
        if (holdsSocket(pid, target)) return Caller{std::to_string(socket->owner), false};
    return std::nullopt;
}

}  // namespace pelko::helper
