# pelko_test_paths(<target> [FROM <dir>] [INTERFACE|PUBLIC] NAME path [NAME path ...])
#
# Defines each NAME as a string: the path (another program of the build, a
# checked-in file, a pictures' folder) relative to the folder the test program
# runs from; the test turns it back into an absolute path with
# pelko::testing::treePath(NAME). An absolute path compiled in differs in
# every clone, so each file using one missed ccache in CI after the
# developer's own build of the same commit.
#
# FROM is the folder of the programs that use the paths: by default the
# target's own (an executable); a library of fixtures names its users' folder.
include_guard(GLOBAL)

function(pelko_test_paths target)
  cmake_parse_arguments(P "INTERFACE;PUBLIC" "FROM" "" ${ARGN})
  set(scope PRIVATE)
  if(P_INTERFACE)
    set(scope INTERFACE)
  elseif(P_PUBLIC)
    set(scope PUBLIC)
  endif()
  get_target_property(group_files ${target} PELKO_TEST_FILES)
  if(NOT P_FROM AND group_files)
    # A test group of a folder's program (cmake/testing.cmake): test
    # programs all land in one folder.
    set(P_FROM "${CMAKE_BINARY_DIR}/tests")
  endif()
  if(NOT P_FROM)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      message(FATAL_ERROR "pelko_test_paths(${target}): a library names its programs' folder with FROM")
    endif()
    set(P_FROM "$<TARGET_FILE_DIR:${target}>")
  endif()
  set(pairs ${P_UNPARSED_ARGUMENTS})
  list(LENGTH pairs count)
  math(EXPR odd "${count} % 2")
  if(count EQUAL 0 OR odd)
    message(FATAL_ERROR "pelko_test_paths(${target}): expects NAME path pairs")
  endif()
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET pairs ${i} name)
    list(GET pairs ${j} path)
    target_compile_definitions(${target} ${scope} "${name}=\"$<PATH:RELATIVE_PATH,${path},${P_FROM}>\"")
  endforeach()
  target_link_libraries(${target} ${scope} pelko_testsupport)
endfunction()
