#pragma once

// A system proxy of "127.0.0.1:<port>" names a program on this machine. When
// nothing accepts connections there, every request of the desktop fails: such
// a setting is a leftover of ours (or of some other crashed client), never a
// proxy the user depends on, so it is neither kept nor put back.

#include <QString>

#include <chrono>
#include <optional>

// The port of "127.0.0.1:<port>" (1 to 65535, nothing around it but spaces);
// none for anything else.
[[nodiscard]] std::optional<quint16> loopbackProxyPort(const QString &server);

// Whether a TCP connection to 127.0.0.1:`port` is accepted within `limit`.
// Blocks: never call it on the UI thread.
[[nodiscard]] bool loopbackPortListens(quint16 port, std::chrono::milliseconds limit);

// A loopback proxy setting with nobody listening on its port.
[[nodiscard]] bool isDeadLoopbackProxy(const QString &server,
                                       std::chrono::milliseconds limit = std::chrono::milliseconds(400));
