# pelko_add_test(<name> LABEL unit|integration|ui SOURCES ... [LIBS ...] [QT | MAIN <kind>] [TIMEOUT s])
# A test file group, one CTest entry. QT runs the tests inside a
# QCoreApplication (timers, sockets, coroutines), MAIN gui inside a
# QGuiApplication (see pelko_add_gui_test): the entry tells the program which
# with --pelko_app (testing/ui/app_test_main.cpp). Any other MAIN <kind> runs
# inside the main() of the library pelko_gtest_<kind>_main (desktop: the
# desktop shell's QApplication).
include_guard(GLOBAL)
include(test_paths)
find_package(GTest REQUIRED)

# A folder's test file groups link into one program (PELKO_MERGE_TESTS): each
# program of ~300 cost a link, and each group's few files a unity batch that
# parsed the same heavy headers again. Every group keeps its CTest entry, its
# label and time limit; the entry runs the folder's program on its own files
# (--pelko_files, see testing/support/test_group.h). Settings made on the
# group's name after pelko_add_test (include folders, paths, libraries,
# dependencies) land on the folder's program. A group with a main() of its
# own stays a program of its own. Plain, QT and Gui groups share the folder's
# program <folder>_tests, each run in its own application: one unit of a
# folder's files compiles the headers and templates they share once (two
# units of 2 and 3 files took 23 s, one unit of all five 15 s). Groups of
# another main() make a program of their own kind: <folder>_<kind>_tests.
# OFF builds one program per group.
option(PELKO_MERGE_TESTS "Link a folder's test groups into one program" ON)

function(pelko_add_test name)
  cmake_parse_arguments(T "QT" "LABEL;TIMEOUT;MAIN" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL MATCHES "^(unit|integration|ui)$")
    message(FATAL_ERROR "pelko_add_test(${name}): LABEL must be unit, integration or ui")
  endif()
  if(T_QT AND T_MAIN)
    message(FATAL_ERROR "pelko_add_test(${name}): QT and MAIN exclude each other")
  endif()
  set(kind "${T_MAIN}")
  if(T_QT)
    set(kind qt)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # The application the group's tests run in (none for plain tests); other
  # kinds bring their own main().
  set(app "")
  if(kind STREQUAL "")
    set(app --pelko_app=none)
  elseif(kind STREQUAL "qt")
    set(app --pelko_app=core)
  elseif(kind STREQUAL "gui")
    set(app --pelko_app=gui)
  endif()
  set(files "")
  set(own_main OFF)
  foreach(src IN LISTS T_SOURCES)
    get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND files "${abs}")
    if(abs MATCHES "\\.cpp$")
      file(STRINGS "${abs}" mains REGEX "^int main\\(")
      if(mains)
        set(own_main ON)
      endif()
    endif()
  endforeach()

  if(NOT PELKO_MERGE_TESTS OR own_main)
    add_executable(${name} ${files})
    if(NOT kind)
      set(kind plain)
    endif()
    _pelko_test_program(${name} "${kind}" "${T_LIBS}" "${T_LIBS}" "")
    add_test(NAME ${name} COMMAND ${name} ${app})
  else()
    # The group's name stays a target, so what the folder's CMakeLists sets on
    # it after this call still has a place to go; the folder's program takes it.
    add_library(${name} OBJECT "${PROJECT_SOURCE_DIR}/testing/support/test_group.h")
    set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX AUTOMOC OFF
      PELKO_TEST_FILES "${files}" PELKO_TEST_KIND "${kind}" PELKO_TEST_LIBS "${T_LIBS}")
    if(T_LIBS)
      target_link_libraries(${name} PRIVATE ${T_LIBS})
    endif()
    _pelko_folder_program(program "${kind}")
    set_target_properties(${name} PROPERTIES PELKO_TEST_PROGRAM ${program})
    set_property(DIRECTORY APPEND PROPERTY PELKO_TEST_GROUPS_${program} ${name})
    pelko_test_files_argument(named "${files}")
    add_test(NAME ${name} COMMAND ${program} "${named}" ${app})
  endif()
  # PELKO_DESKTOP_PROXY=off: no test changes the desktop proxy of whoever runs it.
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PELKO_DESKTOP_PROXY=off")
endfunction()

# The program a test group of this folder links into: named after the folder
# below tests/, "_<kind>" for groups of a main() of their own kind.
# The argument that picks a group's tests out of its folder's program: its
# source files, relative to the tree.
function(pelko_test_files_argument out files)
  set(named "")
  foreach(abs IN LISTS files)
    if(abs MATCHES "\\.cpp$")
      file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${abs}")
      list(APPEND named "${rel}")
    endif()
  endforeach()
  list(JOIN named "," named)
  set(${out} "--pelko_files=${named}" PARENT_SCOPE)
endfunction()

function(_pelko_folder_program out kind)
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REGEX REPLACE "[^A-Za-z0-9]" "_" program "${folder}")
  if(NOT kind MATCHES "^(|qt|gui)$")
    string(APPEND program "_${kind}")
  endif()
  string(APPEND program "_tests")
  set(${out} ${program} PARENT_SCOPE)
  get_property(programs DIRECTORY PROPERTY PELKO_TEST_PROGRAMS)
  if(NOT program IN_LIST programs)
    set_property(DIRECTORY APPEND PROPERTY PELKO_TEST_PROGRAMS ${program})
    if(NOT programs)
      cmake_language(DEFER CALL _pelko_link_folder_programs)
    endif()
  endif()
endfunction()

# kinds: the kinds of the program's groups (plain, qt, gui, or a main()'s
# own kind). pch: a group names libraries of the client (a test without Qt or
# a library has no use for its precompiled header). A program of Gui tests
# alone goes without it: it saved them next to nothing. main_source: a main()
# of the folder's own in place of the kind's library.
function(_pelko_test_program name kinds libs pch main_source)
  target_link_libraries(${name} PRIVATE pelko_cfg pelko_testsupport GTest::gmock ${libs})
  if(("qt" IN_LIST kinds OR pch) AND NOT kinds STREQUAL "gui")
    _pelko_test_pch(${name})
  endif()
  if("qt" IN_LIST kinds)
    target_link_libraries(${name} PRIVATE pelko_testsupport_qt)
  endif()
  set(own_kind ${kinds})
  list(FILTER own_kind EXCLUDE REGEX "^(plain|qt|gui)$")
  if(main_source)
    target_sources(${name} PRIVATE ${main_source})
    target_link_libraries(${name} PRIVATE pelko_group_application)
  elseif(own_kind)
    target_link_libraries(${name} PRIVATE pelko_gtest_${own_kind}_main)
  elseif("qt" IN_LIST kinds OR "gui" IN_LIST kinds)
    target_link_libraries(${name} PRIVATE pelko_gtest_app_main)
  else()
    # No Qt: the helper service's tests build for Windows too.
    target_link_libraries(${name} PRIVATE pelko_gtest_main)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
endfunction()

# At the end of a folder: each of its programs gets its groups' files and
# whatever was set on the groups' names. Two groups that define one name
# apart cannot share a program: the configure stops and says which.
function(_pelko_link_folder_programs)
  get_property(programs DIRECTORY PROPERTY PELKO_TEST_PROGRAMS)
  foreach(program IN LISTS programs)
    get_property(groups DIRECTORY PROPERTY PELKO_TEST_GROUPS_${program})
    set(files "")
    foreach(group IN LISTS groups)
      get_target_property(group_files ${group} PELKO_TEST_FILES)
      list(APPEND files ${group_files})
    endforeach()
    list(REMOVE_DUPLICATES files)
    add_executable(${program} ${files})
    set(libs "")
    set(pch "")
    set(main_source "")
    set(kinds "")
    foreach(group IN LISTS groups)
      get_target_property(kind ${group} PELKO_TEST_KIND)
      if(NOT kind)
        set(kind plain)
      endif()
      list(APPEND kinds ${kind})
      get_target_property(group_libs ${group} PELKO_TEST_LIBS)
      if(group_libs)
        set(pch ON)
      endif()
      get_target_property(group_main ${group} PELKO_TEST_MAIN_SOURCE)
      if(group_main)
        if(main_source AND NOT main_source STREQUAL group_main)
          message(FATAL_ERROR "${program}: ${group} brings a main() apart from ${main_by}")
        endif()
        set(main_source "${group_main}")
        set(main_by ${group})
      endif()
      get_target_property(definitions ${group} COMPILE_DEFINITIONS)
      foreach(definition IN LISTS definitions)
        string(REGEX MATCH "^[A-Za-z_][A-Za-z0-9_]*" key "${definition}")
        if(DEFINED defined_${key} AND NOT defined_${key} STREQUAL definition)
          message(FATAL_ERROR "${program}: ${group} defines ${key} apart from ${defined_by_${key}}")
        endif()
        set(defined_${key} "${definition}")
        set(defined_by_${key} ${group})
      endforeach()
      get_target_property(group_links ${group} LINK_LIBRARIES)
      list(APPEND libs ${group_links})
      get_target_property(includes ${group} INCLUDE_DIRECTORIES)
      get_target_property(options ${group} COMPILE_OPTIONS)
      get_target_property(dependencies ${group} MANUALLY_ADDED_DEPENDENCIES)
      foreach(values IN ITEMS includes definitions options dependencies)
        if(NOT ${values})
          set(${values} "")
        endif()
      endforeach()
      target_include_directories(${program} PRIVATE ${includes})
      target_compile_definitions(${program} PRIVATE ${definitions})
      target_compile_options(${program} PRIVATE ${options})
      if(dependencies)
        add_dependencies(${program} ${dependencies})
      endif()
    endforeach()
    list(FILTER libs EXCLUDE REGEX "-NOTFOUND$")
    list(REMOVE_DUPLICATES libs)
    list(REMOVE_DUPLICATES kinds)
    _pelko_test_program(${program} "${kinds}" "${libs}" "${pch}" "${main_source}")
  endforeach()
endfunction()

# Tests of the QML module "Pelko" (they need pelko_ui, so client builds only).
# pelko_add_gui_test: C++ tests inside a QGuiApplication (fonts, images,
# items), a group of the folder's program <folder>_tests (main():
# testing/ui/app_test_main.cpp).
function(pelko_add_gui_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  set(timeout "")
  if(T_TIMEOUT)
    set(timeout TIMEOUT ${T_TIMEOUT})
  endif()
  pelko_add_test(${name} LABEL ${T_LABEL} MAIN gui ${timeout} SOURCES ${T_SOURCES}
    LIBS pelko_ui pelko_qttest pelko_qml_warning_guard ${T_LIBS})
endfunction()

# pelko_add_qml_test: every tst_*.qml below DIR in Qt Quick Test.
function(pelko_add_qml_test name)
  cmake_parse_arguments(T "" "DIR;TIMEOUT" "" ${ARGN})
  add_executable(${name} "${PROJECT_SOURCE_DIR}/testing/ui/qml_test_main.cpp")
  target_compile_definitions(${name} PRIVATE PELKO_QML_TEST_NAME="${name}")
  target_link_libraries(${name} PRIVATE pelko_cfg pelko_ui pelko_uiplugin pelko_qtquicktest)
  _pelko_ui_test(${name} ui "${T_TIMEOUT}" ${name} -input "${T_DIR}")
endfunction()

# pelko_add_render_test: each page in DIR rendered to PNGs under
# build/tests/artifacts/<OUT>; with REFERENCE (a folder of checked-in PNGs),
# each picture must match its reference there within a small tolerance
# (PELKO_UPDATE_REFERENCES=1 in the environment writes new references
# instead); with LOCALE (a locale setting text such as "fa"), in that language
# and its layout direction; with APP, pages of the application's module
# "Pelko.App".
function(pelko_add_render_test name)
  cmake_parse_arguments(T "APP" "DIR;OUT;LOCALE;REFERENCE" "" ${ARGN})
  add_executable(${name} "${PROJECT_SOURCE_DIR}/testing/ui/render_test_main.cpp")
  target_link_libraries(${name} PRIVATE pelko_cfg pelko_ui pelko_uiplugin pelko_render_support GTest::gtest pelko_qml_warning_guard)
  if(T_APP)
    target_link_libraries(${name} PRIVATE pelko_screens pelko_screensplugin)
    target_compile_definitions(${name} PRIVATE PELKO_RENDER_APP)
  endif()
  pelko_test_paths(${name}
    PELKO_RENDER_OUT "${CMAKE_BINARY_DIR}/tests/artifacts/${T_OUT}"
    PELKO_RENDER_QML "${T_DIR}"
    PELKO_RENDER_FONTS_CONF "${PROJECT_SOURCE_DIR}/testing/ui/fonts.conf")
  if(T_LOCALE)
    target_compile_definitions(${name} PRIVATE PELKO_RENDER_LOCALE="${T_LOCALE}")
  endif()
  if(T_REFERENCE)
    pelko_test_paths(${name} PELKO_RENDER_REFERENCE "${T_REFERENCE}")
  endif()
  _pelko_ui_test(${name} ui "" ${name})
endfunction()

# pelko_add_page_test(<name> SOURCES ... [LIBS ...] [PATHS NAME path ...]): a
# screen shown from a QML scene of its own in a window, its pictures compared
# with references; main() is testing/ui/page_test_main.cpp (the packaged fonts,
# the software renderer, English texts). PATHS name the scenes and picture
# folders the test opens (see pelko_test_paths).
function(pelko_add_page_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;PATHS" ${ARGN})
  add_executable(${name} ${T_SOURCES} "${PROJECT_SOURCE_DIR}/testing/ui/page_test_main.cpp")
  target_link_libraries(${name} PRIVATE pelko_cfg pelko_screens pelko_screensplugin pelko_uiplugin
    pelko_page_rig pelko_testsupport pelko_testsupport_qt pelko_qttest GTest::gtest pelko_qml_warning_guard ${T_LIBS})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/testing/ui")
  pelko_test_paths(${name} PELKO_RENDER_FONTS_CONF "${PROJECT_SOURCE_DIR}/testing/ui/fonts.conf" ${T_PATHS})
  _pelko_ui_test(${name} ui "" ${name})
endfunction()

function(_pelko_ui_test name label timeout)
  if(NOT timeout)
    set(timeout 300)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  add_test(NAME ${name} COMMAND ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS "${label}" TIMEOUT ${timeout}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PELKO_DESKTOP_PROXY=off")
endfunction()

# The client's C++ tests share one precompiled header (GoogleTest, Qt's core
# headers, nlohmann/json): without it each test file spends most of its
# compile time on those. Tests of the helper service and the stand-ins have no
# Qt and compile as they are.
function(_pelko_test_pch name)
  if(NOT PELKO_PCH OR NOT PELKO_BUILD_CLIENT)
    return()
  endif()
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${PROJECT_SOURCE_DIR}/tests/client/" under_client)
  if(NOT under_client EQUAL 0)
    return()
  endif()
  if(NOT TARGET pelko_test_pch)
    # An executable, so its header is compiled as position-independent
    # executable code like the tests that reuse it.
    add_executable(pelko_test_pch "${PROJECT_SOURCE_DIR}/testing/support/test_pch.cpp")
    target_link_libraries(pelko_test_pch PRIVATE pelko_qt_cfg GTest::gmock Qt6::Core nlohmann_json::nlohmann_json)
    target_precompile_headers(pelko_test_pch PRIVATE "${PROJECT_SOURCE_DIR}/testing/support/test_pch.h")
    if(PELKO_CCACHE_PREPROCESSED)
      set_target_properties(pelko_test_pch PROPERTIES CXX_COMPILER_LAUNCHER "${PELKO_CCACHE_PREPROCESSED}")
    endif()
  endif()
  target_precompile_headers(${name} REUSE_FROM pelko_test_pch)
endfunction()
