#pragma once

#include <QString>

#include <cstdint>

namespace pelko::color {

// A colour as 32-bit ARGB, alpha in the top byte.
using Argb = std::uint32_t;

constexpr int alphaOf(Argb c) { return int((c >> 24) & 0xff); }
constexpr int redOf(Argb c) { return int((c >> 16) & 0xff); }
constexpr int greenOf(Argb c) { return int((c >> 8) & 0xff); }
constexpr int blueOf(Argb c) { return int(c & 0xff); }

constexpr Argb argbFromChannels(int a, int r, int g, int b) {
    return (Argb(a & 0xff) << 24) | (Argb(r & 0xff) << 16) | (Argb(g & 0xff) << 8) | Argb(b & 0xff);
}
constexpr Argb argbFromRgb(int r, int g, int b) { return argbFromChannels(255, r, g, b); }

// Replaces the alpha channel, red, green and blue untouched.
constexpr Argb withAlpha(Argb c, int alpha) { return (c & 0x00ffffffu) | (Argb(alpha & 0xff) << 24); }

}  // namespace pelko::color
