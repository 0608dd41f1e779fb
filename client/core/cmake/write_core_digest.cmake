# Writes the source that defines CoreDigest::coreSHA256().
#   -DOUTPUT=<file.cpp>  and either  -DDIGEST=<64 hex>  or  -DINPUT=<file to hash>
if(INPUT)
  file(SHA256 "${INPUT}" DIGEST)
endif()
string(LENGTH "${DIGEST}" length)
if(NOT DIGEST MATCHES "^[0-9a-f]+$" OR NOT length EQUAL 64)
  message(FATAL_ERROR "engine digest '${DIGEST}' is not 64 lower-case hexadecimal characters")
endif()
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT [[
// Generated at build time; do not edit.
#include "core/core_digest.h"

namespace CoreDigest {

QString coreSHA256() { return QStringLiteral("@DIGEST@"); }

}  // namespace CoreDigest
]] @ONLY)
