#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "service/hub/caller_process.h"

namespace pelko::helper {

// The caller's end of a connection to us, as the kernel keeps it.
struct CallerSocket {
    std::uint64_t inode = 0;  // as /proc/<pid>/fd/<n> links name it: socket:[<inode>]
    uid_t owner = 0;          // the uid that made the socket
};

// The socket whose local end is `peer` and whose remote end is `local`.
// Asked of the kernel's socket diagnostics for that one connection, so the
// cost does not grow with the connections the machine has; the tables
// /proc/net/tcp and tcp6 (the same facts, every connection in text) only when
// those diagnostics cannot be asked.
[[nodiscard]] std::optional<CallerSocket> findCallerSocket(TcpEndpoint peer, TcpEndpoint local);

}  // namespace pelko::helper
