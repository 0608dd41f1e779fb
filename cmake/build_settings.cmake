# Build secrets and fixed values live here as cache settings, never in source.
include_guard(GLOBAL)

# SHA-256 (64 lower-case hex characters) of the one engine executable this build
# accepts. Empty: taken from the stand-in engine that the build places next to the
# client, so local runs and tests start the engine they built.
set(PELKO_ENGINE_DIGEST "" CACHE STRING "SHA-256 of the accepted engine executable")

if(PELKO_ENGINE_DIGEST AND NOT PELKO_ENGINE_DIGEST MATCHES "^[0-9a-f]+$")
  message(FATAL_ERROR "PELKO_ENGINE_DIGEST must be lower-case hexadecimal")
endif()
