#pragma once

#include <QString>

#include <cstdint>

// CRC-32 as Ethernet and zlib compute it (reflected 0xEDB88320, initial and
// final XOR 0xFFFFFFFF) over the UTF-8 bytes of the text. Bucketing installs
// with it keeps the server's sampling arithmetic reproducible on its side.
[[nodiscard]] std::uint32_t gwCrc32(const QString &text);
