# The labels rescue bundles are sealed with have lengths fixed by the bundle
# format: 14 ASCII characters of HKDF info, 6 of associated data. The tool that
# seals bundles is built with the same values; a label of another length could
# never match one made to the format.
#
# Also a script, so the check itself can be tried:
#   cmake -DINFO=<info label> -DAAD=<associated data label> -P rescue_labels.cmake
include_guard(GLOBAL)

function(pelko_check_label name value length)
  string(LENGTH "${value}" actual)
  if(NOT actual EQUAL length OR NOT value MATCHES "^[ -~]+$")
    message(FATAL_ERROR "${name} must be ${length} printable ASCII characters, not \"${value}\"")
  endif()
endfunction()

function(pelko_check_rescue_labels info aad)
  pelko_check_label(PELKO_GW_RESCUE_HKDF_INFO "${info}" 14)
  pelko_check_label(PELKO_GW_RESCUE_AAD "${aad}" 6)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  pelko_check_rescue_labels("${INFO}" "${AAD}")
endif()
