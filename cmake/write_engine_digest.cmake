# Script mode: -DOUTPUT=<file> -DTEMPLATE=<file.in> and either -DDIGEST=<64 hex>
# or -DINPUT=<file to hash>. See engine_digest.cmake.
if(INPUT)
  file(SHA256 "${INPUT}" DIGEST)
endif()
string(LENGTH "${DIGEST}" length)
if(NOT DIGEST MATCHES "^[0-9a-f]+$" OR NOT length EQUAL 64)
  message(FATAL_ERROR "engine digest '${DIGEST}' is not 64 lower-case hexadecimal characters")
endif()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
