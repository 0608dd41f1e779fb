#pragma once

// Where the helper service listens on this computer, and whether an address
// names it. The helper starts and stops the engine for whoever reaches it
// from this machine, so nothing the client downloads for the user (a profile
// link, a subscription, any hop they redirect to) may ever be sent there.

#include <QUrl>
#include <QtGlobal>

namespace HelperAddress {

inline constexpr quint16 defaultPort = 48732;

// PELKO_HELPER_PORT when it holds a port (the helper's host reads the same
// variable), else 48732.
[[nodiscard]] quint16 portFromEnvironment();

// True for an address at `port` whose host is this computer in any spelling:
// "localhost" and names below it, 127.0.0.0/8 in every IPv4 notation, ::1,
// IPv4-mapped loopback and the unspecified addresses (0.0.0.0, ::), which
// reach this computer too. The port is the scheme's default when none is given.
[[nodiscard]] bool isHelper(const QUrl &url, quint16 port);

}  // namespace HelperAddress
