#pragma once

#include <QString>

// The SHA-256 digests (64 lower-case hexadecimal characters) of the helper
// service and of its service host as this build made them; only programs
// with these digests are ever installed to run with administrator rights.
namespace HelperDigests {
QString helperSHA256();
QString hostSHA256();
}  // namespace HelperDigests
