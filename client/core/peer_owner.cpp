/*
 * Reads the kernel's TCP table, picks out the row of the peer's end of a loopback connection and
 * accepts it when its uid is root's or this process's real uid. A table that does not open, or
 * holds no such row, gives false.
 */
#include "core/peer_owner.h"

#include <QFile>
#include <QList>

#include <unistd.h>

namespace PeerOwner {

namespace {
constexpr const char *loopbackHex = "0100007F";  // 127.0.0.1 as the kernel prints it on little-endian hosts

// The port is hexadecimal in the table: "0100007F:BE5C" matches port 48732.
bool endpointIs(const QByteArray &field, quint16 port) {
    const auto parts = field.split(':');
    if (parts.size() != 2) return false;
    bool ok = false;
    const uint p = parts.at(1).toUInt(&ok, 16);
    return ok && p == port && parts.at(0).toUpper() == loopbackHex;
}
}  // namespace

std::optional<unsigned> findOwner(const QByteArray &table, quint16 peerPort, quint16 ourPort) {
    const auto lines = table.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {  // the first line is the header
        const auto cols = lines.at(i).simplified().split(' ');
        // sl local rem st tx:rx tr:when retrnsmt uid ...
        if (cols.size() < 8) continue;
        // Both ends have a row here; ours holds the two ports swapped, so it does not match.
        if (!endpointIs(cols.at(1), peerPort) || !endpointIs(cols.at(2), ourPort)) continue;
        bool ok = false;
        const uint uid = cols.at(7).toUInt(&ok);
        if (ok) return uid;
    }
    return std::nullopt;
}

bool isTrusted(quint16 peerPort, quint16 ourPort) {
    QFile file(QStringLiteral("/proc/net/tcp"));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const auto owner = findOwner(file.readAll(), peerPort, ourPort);
    return owner && (*owner == 0 || *owner == unsigned(::getuid()));
}

}  // namespace PeerOwner
