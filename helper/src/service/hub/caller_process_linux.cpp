#include <dirent.h>
#include <linux/kcmp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "service/hub/caller_process.h"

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

template <class T>
bool parseWhole(std::string_view text, T &out, int base) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return ec == std::errc() && end == text.data() + text.size();
}

// One end as the kernel prints it: "0100007F:1F90" in the IPv4 table,
// "0000000000000000FFFF00000100007F:1F90" in the IPv6 one. Each group of eight
// hex digits is a 32-bit word of the address printed as the machine reads it,
// so its bytes in memory are the address in network order. Only IPv4 ends
// (mapped into IPv6 in that table) can be ours: the service listens on
// 127.0.0.1.
std::optional<TcpEndpoint> parseEndpoint(std::string_view text) {
    const auto colon = text.find(':');
    if (colon != 8 && colon != 32) return std::nullopt;
    unsigned port = 0;
    if (!parseWhole(text.substr(colon + 1), port, 16) || port > 0xFFFF) return std::nullopt;
    std::array<unsigned char, 16> bytes{};
    for (std::size_t word = 0; word < colon / 8; ++word) {
        std::uint32_t value = 0;
        if (!parseWhole(text.substr(word * 8, 8), value, 16)) return std::nullopt;
        std::memcpy(bytes.data() + word * 4, &value, sizeof value);
    }
    const unsigned char *v4 = bytes.data();
    if (colon == 32) {
        static constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        if (std::memcmp(bytes.data(), kMappedPrefix, sizeof kMappedPrefix) != 0) return std::nullopt;
        v4 = bytes.data() + 12;
    }
    const std::uint32_t address = (std::uint32_t(v4[0]) << 24) | (std::uint32_t(v4[1]) << 16) |
                                  (std::uint32_t(v4[2]) << 8) | std::uint32_t(v4[3]);
    return TcpEndpoint{address, static_cast<std::uint16_t>(port)};
}

struct CallerSocket {
    std::string inode;
    uid_t owner = 0;
};

// The caller's socket: the row whose local end is the peer and whose remote
// end is us, with the uid that created it and its inode.
std::optional<CallerSocket> findCallerSocket(const char *table, TcpEndpoint peer, TcpEndpoint local) {
    std::ifstream rows(table);
    std::string line;
    std::getline(rows, line);  // header
    while (std::getline(rows, line)) {
        std::istringstream row(line);
        std::string slot, localText, remoteText, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(row >> slot >> localText >> remoteText >> state >> queues >> timer >> retransmits >> uid >> timeout >>
              inode))
            continue;
        const auto a = parseEndpoint(localText);
        const auto b = parseEndpoint(remoteText);
        if (!a || !b || a->address != peer.address || a->port != peer.port || b->address != local.address ||
            b->port != local.port || inode == "0")
            continue;
        CallerSocket socket{inode, 0};
        if (!parseWhole(uid, socket.owner, 10)) return std::nullopt;
        return socket;
    }
    return std::nullopt;
}

std::optional<CallerSocket> findCallerSocket(TcpEndpoint peer, TcpEndpoint local) {
    if (auto socket = findCallerSocket("/proc/net/tcp", peer, local)) return socket;
    return findCallerSocket("/proc/net/tcp6", peer, local);
}

// Whether the process runs as `uid` (real, effective, saved or filesystem).
// Its /proc folder belongs to its effective uid: one call, no read. A folder
// owned by root may also be that of a set-user-id program the account started
// with its descriptors inherited; its status tells.
bool runsAs(const std::string &pid, uid_t uid) {
    struct stat st {};
    if (::stat(("/proc/" + pid).c_str(), &st) != 0) return false;
    if (st.st_uid == uid) return true;
    if (st.st_uid != 0) return false;
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with("Uid:")) continue;
        std::istringstream ids(line.substr(4));
        for (long id = -1; ids >> id;)
            if (id == static_cast<long>(uid)) return true;
        return false;
    }
    return false;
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
            const std::string pid = e->d_name;
            if (!isNumber(pid)) continue;
            if (!runsAs(pid, socket->owner)) continue;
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
