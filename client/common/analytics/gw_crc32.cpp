/*
 * Computes a CRC-32 over a text's UTF-8 bytes, one table lookup per byte, with the table built at
 * compile time.
 */
#include "common/analytics/gw_crc32.h"

#include <array>

namespace {

constexpr std::array<std::uint32_t, 256> makeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1U) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr auto kTable = makeTable();

}  // namespace

// Empty text gives 0: the loop does not run and the two inversions cancel.
std::uint32_t gwCrc32(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char ch : bytes) crc = kTable[(crc ^ static_cast<std::uint8_t>(ch)) & 0xFFU] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFU;
}
