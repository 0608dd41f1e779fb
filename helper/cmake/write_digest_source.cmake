# Writes the source that defines expectedEngineDigest().
#   -DOUTPUT=<file.cpp>  and either  -DDIGEST=<64 hex>  or  -DINPUT=<file to hash>
if(INPUT)
  file(SHA256 "${INPUT}" DIGEST)
endif()
if(NOT DIGEST MATCHES "^[0-9a-f]+$")
  message(FATAL_ERROR "engine digest '${DIGEST}' is not lower-case hexadecimal")
endif()
string(LENGTH "${DIGEST}" length)
if(NOT length EQUAL 64)
  message(FATAL_ERROR "engine digest '${DIGEST}' is not 64 characters long")
endif()
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT [[
// Generated at build time; do not edit.
#include "service/engine_digest.h"

namespace pelko::helper {

std::string_view expectedEngineDigest() { return "@DIGEST@"; }

}  // namespace pelko::helper
]] @ONLY)
