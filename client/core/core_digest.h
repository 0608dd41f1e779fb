#pragma once

#include <QString>

namespace CoreDigest {
// The SHA-256 of the engine executable the helper service must hold, 64
// lower-case hexadecimal characters, fixed when the client is built; the
// helper service is built with the same value.
QString coreSHA256();
}  // namespace CoreDigest
