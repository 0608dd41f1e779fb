#pragma once

#include <QString>

// Whether `text` is an IP address written out in full: four decimal parts of 0
// to 255 for IPv4, or an IPv6 address without a zone. A host name, or a short
// form such as "127.1", would need a resolver or be read differently by the
// engine, so it never counts as an address.
[[nodiscard]] bool isIpAddressLiteral(const QString &text);
