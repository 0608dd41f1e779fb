#pragma once

// Who owns the other end of a loopback TCP connection, read from the
// kernel's socket table (/proc/net/tcp): the engine must run as this user or
// as root, so no other local account can take over the engine link.

#include <QByteArray>

#include <optional>

namespace PeerOwner {

// The uid of the socket whose local port is `peerPort` and whose remote port
// is `ourPort`, both on 127.0.0.1, in a /proc/net/tcp text; none when absent.
[[nodiscard]] std::optional<unsigned> findOwner(const QByteArray &table, quint16 peerPort, quint16 ourPort);

// True when the peer's socket belongs to this process's user or to root.
[[nodiscard]] bool isTrusted(quint16 peerPort, quint16 ourPort);

}  // namespace PeerOwner
