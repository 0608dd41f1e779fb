#include <dirent.h>
#include <linux/kcmp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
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

// A link's text is read into a buffer on the stack and compared: a table can
// hold hundreds of thousands of descriptors. Links are read, never followed:
// following one would ask the file system it leads to, which the account may
// have mounted itself and may never answer.
bool tableHolds(const std::string &fdDir, std::string_view target) {
    const Dir dir(::opendir(fdDir.c_str()));
    if (!dir) return false;
    const int dirFd = ::dirfd(dir.get());
    std::array<char, 64> link{};
    while (const dirent *e = ::readdir(dir.get())) {
        if (e->d_name[0] == '.') continue;
        const ssize_t n = ::readlinkat(dirFd, e->d_name, link.data(), link.size());
        if (n > 0 && std::string_view(link.data(), static_cast<std::size_t>(n)) == target) return true;
    }
    return false;
}

bool isNumber(std::string_view name) {
    return !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process's descriptors, and those of any of its threads that made a
// table of its own (unshare): a thread could otherwise keep the socket out of
// sight while the process itself has closed it.
bool holdsSocket(const std::string &pid, std::string_view target) {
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

// The numbers after a label of /proc/<pid>/status ("Uid:", "Groups:", ...).
std::vector<unsigned long> statusNumbers(const std::string &line, std::string_view label) {
    std::vector<unsigned long> numbers;
    std::istringstream in(line.substr(label.size()));
    for (unsigned long n; in >> n;) numbers.push_back(n);
    return numbers;
}

// The rights on files of a process of `owner`: its file-system uid and gid
// (the fourth of each line) and its supplementary groups. None when the
// process is gone or no longer runs as `owner`.
std::optional<CallerRights::Account> fileRightsOf(const std::string &pid, uid_t owner) {
    std::ifstream status("/proc/" + pid + "/status");
    std::optional<std::vector<unsigned long>> uids, gids, groups;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Uid:")) uids = statusNumbers(line, "Uid:");
        else if (line.starts_with("Gid:")) gids = statusNumbers(line, "Gid:");
        else if (line.starts_with("Groups:")) groups = statusNumbers(line, "Groups:");
    }
    if (!uids || !gids || !groups || uids->size() != 4 || gids->size() != 4) return std::nullopt;
    if ((*uids)[3] != owner) return std::nullopt;
    CallerRights::Account account{owner, static_cast<gid_t>((*gids)[3]), {}};
    for (const unsigned long g : *groups) account.groups.push_back(static_cast<gid_t>(g));
    return account;
}

std::optional<std::string> clientPath() {
    const auto self = readLink("/proc/self/exe");
    if (!self) return std::nullopt;
    const auto slash = self->rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    return self->substr(0, slash + 1) + "PelkoClient";
}

}  // namespace

std::optional<CallerAccount> callerAccount(TcpEndpoint peer, TcpEndpoint local) {
    const auto socket = findCallerSocket(peer, local);
    if (!socket) return std::nullopt;
    // A socket root made is root's to hand on.
    return CallerAccount{std::to_string(socket->owner), socket->owner == 0, socket->inode, socket->owner};
}

std::optional<Caller> trustedCaller(const CallerAccount &account) {
    if (account.privileged) return Caller{account.account, true, {}};
    const uid_t owner = account.uid;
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
            if (!isNumber(e->d_name) || !runsAs(proc.get(), e->d_name, owner)) continue;
            const std::string pid = e->d_name;
            (readLink("/proc/" + pid + "/exe") == *client ? clients : others).push_back(pid);
        }
    }
    if (clients.empty()) return std::nullopt;

    // Every one of them that holds the socket must be the client: a program
    // that hands its connection to a client it started is still the one asking.
    // The first other holder ends the look.
    const std::string target = "socket:[" + std::to_string(account.socketInode) + "]";
    for (const auto &pid : others)
        if (holdsSocket(pid, target)) return std::nullopt;
    for (const auto &pid : clients) {
        if (!holdsSocket(pid, target)) continue;
        auto rights = fileRightsOf(pid, owner);
        if (!rights) return std::nullopt;
        return Caller{account.account, false, CallerRights{std::move(rights)}};
    }
    return std::nullopt;
}

}  // namespace pelko::helper
