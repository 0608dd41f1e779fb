#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "service/hub/caller_rights.h"

namespace pelko::helper {

// One end of a TCP connection: IPv4 address in host byte order and port.
struct TcpEndpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};

// The account on the other end of a connection, as the system tells it at
// once, before anybody's processes are looked at.
struct CallerAccount {
    // A uid in decimal on Linux, a SID in its text form on Windows. Compared,
    // never shown.
    std::string account;
    // Root or SYSTEM.
    bool privileged = false;
#ifdef _WIN32
    TcpEndpoint peer;
    TcpEndpoint local;
#else
    std::uint64_t socketInode = 0;  // as /proc/<pid>/fd/<n> links name it: socket:[<inode>]
    uid_t uid = 0;
#endif
};

// Who is on the other end of a connection, when it may start, stop or read the
// engine.
struct Caller {
    std::string account;  // as in CallerAccount
    bool privileged = false;
    CallerRights rights;  // what it may open
};

// The account that owns the caller's socket; none when the connection is
// not found. Cheap: one question to the system.
[[nodiscard]] std::optional<CallerAccount> callerAccount(TcpEndpoint peer, TcpEndpoint local);

// The caller, when it may start, stop or read the engine: its socket belongs
// to root (SYSTEM), or to an account whose processes that hold the socket all
// run the client executable that sits next to this service's own executable.
// None for anybody else. Costly for an unprivileged account: it looks at the
// account's processes, and stops at the first holder of the socket that is not
// the client.
[[nodiscard]] std::optional<Caller> trustedCaller(const CallerAccount &account);

}  // namespace pelko::helper
