# pelko_add_test(<name> LABEL unit|integration|ui SOURCES ... [LIBS ...] [QT] [TIMEOUT s])
# One executable per test file group, one CTest entry per executable. QT runs the
# tests inside a QCoreApplication (timers, sockets, coroutines).
include_guard(GLOBAL)
include(test_paths)
find_package(GTest REQUIRED)

function(pelko_add_test name)
  cmake_parse_arguments(T "QT" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL MATCHES "^(unit|integration|ui)$")
    message(FATAL_ERROR "pelko_add_test(${name}): LABEL must be unit, integration or ui")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE pelko_cfg pelko_testsupport GTest::gmock ${T_LIBS})
  if(T_QT OR T_LIBS)
    _pelko_test_pch(${name})
  endif()
  if(T_QT)
    target_link_libraries(${name} PRIVATE pelko_testsupport_qt pelko_gtest_qt_main)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # PELKO_DESKTOP_PROXY=off: no test changes the desktop proxy of whoever runs it.
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PELKO_DESKTOP_PROXY=off")
endfunction()

# Tests of the QML module "Pelko" (they need pelko_ui, so client builds only).
# pelko_add_gui_test: C++ tests inside a QGuiApplication (fonts, images, items).
function(pelko_add_gui_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} "${PROJECT_SOURCE_DIR}/testing/ui/gui_test_main.cpp" ${T_SOURCES})
  target_link_libraries(${name} PRIVATE pelko_cfg pelko_ui pelko_qttest GTest::gmock ${T_LIBS})
  _pelko_ui_test(${name} "${T_LABEL}" "${T_TIMEOUT}" ${name})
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
  target_link_libraries(${name} PRIVATE pelko_cfg pelko_ui pelko_uiplugin pelko_render_support GTest::gtest)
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
    pelko_render_support pelko_testsupport pelko_testsupport_qt pelko_qttest GTest::gtest ${T_LIBS})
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
  endif()
  target_precompile_headers(${name} REUSE_FROM pelko_test_pch)
endfunction()
