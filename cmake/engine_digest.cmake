# One place decides which engine executable a build accepts; the helper service
# and the client are generated from it so they can never disagree.
#
# pelko_engine_digest_source(<out> TEMPLATE <in> [TARGET <target>])
# Writes <out> from the template <in>, with @DIGEST@ replaced by 64 lower-case
# hex characters: the SHA-256 of <target>'s built file (recomputed whenever it
# is rebuilt) when TARGET is given; otherwise PELKO_ENGINE_DIGEST when set, else
# the SHA-256 of the stand-in engine PelkoClientCore. A target that does not
# exist when the build is generated gives PELKO_ENGINE_DIGEST_PLACEHOLDER.
include_guard(GLOBAL)

function(pelko_engine_digest_source out)
  cmake_parse_arguments(D "" "TEMPLATE;TARGET" "" ${ARGN})
  # Found from this file, not a variable: the function is called from folders
  # that never saw the include's variables.
  set(script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/write_engine_digest.cmake")
  if(NOT D_TEMPLATE)
    message(FATAL_ERROR "pelko_engine_digest_source(${out}): TEMPLATE is required")
  endif()
  # Nothing for moc in it; scanning it could also run before it is written.
  set_source_files_properties("${out}" PROPERTIES SKIP_AUTOGEN ON GENERATED ON)
  if(NOT D_TARGET AND PELKO_ENGINE_DIGEST)
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${out}" "-DTEMPLATE=${D_TEMPLATE}"
        "-DDIGEST=${PELKO_ENGINE_DIGEST}" -P "${script}"
      COMMAND_ERROR_IS_FATAL ANY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${D_TEMPLATE}")
    return()
  endif()
  if(NOT D_TARGET)
    set(D_TARGET PelkoClientCore)
  endif()
  set(t "${D_TARGET}")
  add_custom_command(OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${out}" "-DTEMPLATE=${D_TEMPLATE}"
      "$<IF:$<TARGET_EXISTS:${t}>,-DINPUT=$<$<TARGET_EXISTS:${t}>:$<TARGET_FILE:${t}>>,-DDIGEST=${PELKO_ENGINE_DIGEST_PLACEHOLDER}>"
      -P "${script}"
    DEPENDS "$<$<TARGET_EXISTS:${t}>:${t}>" "${script}" "${D_TEMPLATE}"
    COMMENT "Engine digest of ${t}"
    VERBATIM)
endfunction()
