#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "service/hub/caller_process.h"

namespace pelko::helper {
namespace {

std::optional<std::string> readLink(const std::string &path) {
    std::string buffer(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

// "0100007F:1F90" as printed by the kernel: the address word in the machine's
// byte order, the port in hexadecimal.
std::optional<TcpEndpoint> parseEndpoint(const std::string &text) {
    const auto colon = text.find(':');
    if (colon != 8 || text.size() != 13) return std::nullopt;
    char *end = nullptr;
    const unsigned long raw = std::strtoul(text.substr(0, 8).c_str(), &end, 16);
    const unsigned long port = std::strtoul(text.substr(9).c_str(), nullptr, 16);
    std::uint32_t word = static_cast<std::uint32_t>(raw);
    unsigned char bytes[4];
    static_assert(sizeof word == sizeof bytes);
    __builtin_memcpy(bytes, &word, sizeof bytes);  // network order in memory
    const std::uint32_t address = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
                                  (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
    return TcpEndpoint{address, static_cast<std::uint16_t>(port)};
}

// The inode of the caller's socket: the row whose local end is the peer and
// whose remote end is us.
std::optional<std::string> socketInode(TcpEndpoint peer, TcpEndpoint local) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // header
    while (std::getline(table, line)) {
        std::istringstream row(line);
        std::string slot, localText, remoteText, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(row >> slot >> localText >> remoteText >> state >> queues >> timer >> retransmits >> uid >> timeout >>
              inode))
            continue;
        const auto a = parseEndpoint(localText);
        const auto b = parseEndpoint(remoteText);
        if (a && b && a->address == peer.address && a->port == peer.port && b->address == local.address &&
            b->port == local.port && inode != "0")
            return inode;
    }
    return std::nullopt;
}

bool ownsSocket(const std::string &pid, const std::string &target) {
    const std::string fdDir = "/proc/" + pid + "/fd";
    DIR *dir = ::opendir(fdDir.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (const dirent *e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        if (readLink(fdDir + "/" + e->d_name) == target) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool runsAsRoot(const std::string &pid) {
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with("Uid:")) continue;
        std::istringstream ids(line.substr(4));
        long real = -1, effective = -1;
        ids >> real >> effective;
        return effective == 0;
    }
    return false;
}

bool isTrustedProcess(const std::string &pid) {
    if (runsAsRoot(pid)) return true;
    const auto self = readLink("/proc/self/exe");
    const auto exe = readLink("/proc/" + pid + "/exe");
    if (!self || !exe) return false;
    const auto slash = self->rfind('/');
    if (slash == std::string::npos) return false;
    return *exe == self->substr(0, slash + 1) + "PelkoClient";
}

}  // namespace

bool isTrustedCaller(TcpEndpoint peer, TcpEndpoint local) {
    const auto inode = socketInode(peer, local);
    if (!inode) return false;
    const std::string target = "socket:[" + *inode + "]";
    DIR *proc = ::opendir("/proc");
    if (proc == nullptr) return false;
    bool trusted = false;
    while (const dirent *e = ::readdir(proc)) {
        const std::string pid = e->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (ownsSocket(pid, target) && isTrustedProcess(pid)) {
            trusted = true;
            break;
        }
    }
    ::closedir(proc);
    return trusted;
}

}  // namespace pelko::helper
