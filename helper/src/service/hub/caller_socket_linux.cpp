#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

#include "service/hub/caller_socket_linux.h"
#include "service/hub/unique_handle.h"

namespace pelko::helper {
namespace {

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

// The caller's socket: the row whose local end is the peer and whose remote
// end is us, with the uid that created it and its inode.
std::optional<CallerSocket> readTable(const char *table, TcpEndpoint peer, TcpEndpoint local) {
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
        CallerSocket socket;
        if (!parseWhole(uid, socket.owner, 10) || !parseWhole(inode, socket.inode, 10)) return std::nullopt;
        return socket;
    }
    return std::nullopt;
}

struct DiagnosticsAnswer {
    bool answered = false;  // false: the kernel could not be asked
    std::optional<CallerSocket> socket;
};

DiagnosticsAnswer askDiagnostics(TcpEndpoint peer, TcpEndpoint local) {
    UniqueHandle fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!fd.valid()) return {};
    const timeval limit{1, 0};
    if (::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0) return {};
    struct {
        nlmsghdr header;
        inet_diag_req_v2 body;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST;  // one connection, no dump
    request.body.sdiag_family = AF_INET;         // finds IPv6 sockets talking to 127.0.0.1 as well
    request.body.sdiag_protocol = IPPROTO_TCP;
    request.body.idiag_states = ~0u;
    request.body.id.idiag_sport = htons(peer.port);
    request.body.id.idiag_dport = htons(local.port);
    request.body.id.idiag_src[0] = htonl(peer.address);
    request.body.id.idiag_dst[0] = htonl(local.address);
    request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd.get(), &request, sizeof request, 0, reinterpret_cast<const sockaddr *>(&kernel), sizeof kernel) !=
        static_cast<ssize_t>(sizeof request))
        return {};
    alignas(nlmsghdr) std::array<char, 8192> buffer{};
    ssize_t n = 0;
    do {
        n = ::recv(fd.get(), buffer.data(), buffer.size(), 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return {};
    for (auto *h = reinterpret_cast<nlmsghdr *>(buffer.data()); NLMSG_OK(h, n); h = NLMSG_NEXT(h, n)) {
        if (h->nlmsg_type == NLMSG_ERROR) {
            // ENOENT: there is no such connection; anything else: no answer.
            const auto *error = static_cast<const nlmsgerr *>(NLMSG_DATA(h));
            return {error->error == -ENOENT, std::nullopt};
        }
        if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) continue;
        const auto *found = static_cast<const inet_diag_msg *>(NLMSG_DATA(h));
        // Inode 0: nobody holds the socket any more.
        if (found->idiag_inode == 0) return {true, std::nullopt};
        return {true, CallerSocket{found->idiag_inode, found->idiag_uid}};
    }
    return {};
}

}  // namespace

std::optional<CallerSocket> findCallerSocket(TcpEndpoint peer, TcpEndpoint local) {
    if (auto answer = askDiagnostics(peer, local); answer.answered) return answer.socket;
    if (auto socket = readTable("/proc/net/tcp", peer, local)) return socket;
    return readTable("/proc/net/tcp6", peer, local);
}

}  // namespace pelko::helper
