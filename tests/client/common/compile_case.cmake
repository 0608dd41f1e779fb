# Compiles one case of a file that must not compile, with the command the
# build itself would run (from the build folder's compile_commands.json) and
# without the build tool: a build run by a test takes the whole build folder,
# so the cases had to wait for each other; these run side by side and write
# nothing there. The output is printed for the test's pass expression.
#   cmake -DCOMMANDS=<compile_commands.json> -DDIRECTORY=<build folder>
#         -DDEFINITION=<the -D flag only the case's compile carries> -P compile_case.cmake
foreach(name COMMANDS DIRECTORY DEFINITION)
  if(NOT ${name})
    message(FATAL_ERROR "compile_case.cmake: ${name} not given")
  endif()
endforeach()

file(STRINGS "${COMMANDS}" lines REGEX "\"command\": \".* ${DEFINITION} ")
list(LENGTH lines count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "compile_case.cmake: ${count} compile commands carry ${DEFINITION}, not one")
endif()
string(REGEX REPLACE "^ *\"command\": \"(.*)\",?$" "\\1" command "${lines}")
# JSON escapes a quote and a backslash.
string(REPLACE "\\\\" "<backslash>" command "${command}")
string(REPLACE "\\\"" "\"" command "${command}")
string(REPLACE "<backslash>" "\\" command "${command}")
separate_arguments(args UNIX_COMMAND "${command}")
list(FIND args "-o" at)
if(at LESS 0)
  message(FATAL_ERROR "compile_case.cmake: no -o in the command of ${DEFINITION}")
endif()
math(EXPR at "${at} + 1")
list(REMOVE_AT args ${at})
list(INSERT args ${at} /dev/null)

execute_process(COMMAND ${args} WORKING_DIRECTORY "${DIRECTORY}"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(result EQUAL 0)
  message(FATAL_ERROR "compile_case.cmake: the case ${DEFINITION} compiled")
endif()
