# The client's layers: a few libraries, each with an explicit source list
# and the libraries below it that it may use. The order of the layers is in
# client/CMakeLists.txt; tests/layers checks every include against it.
include_guard(GLOBAL)

option(PELKO_PCH "Precompile the Qt and JSON headers every library includes" ON)

# A checked (Debug) build makes the layers below the user interface shared
# libraries: about three hundred test programs link them, and linking each
# one statically copied some 300 MB of archives into every program (an 85 MB
# test program for a 20-line helper; most of a warm build's time went to
# those links). An optimised build keeps them static, so the benchmarks and
# the shipped program measure what users run. The layers with QML modules or
# Qt Gui (pelko_shell, pelko_screens, pelko_app) stay static in both: a QML
# module's static plugin and resources must be linked once, into the program.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(_pelko_shared_default ON)
else()
  set(_pelko_shared_default OFF)
endif()
option(PELKO_SHARED_LAYERS "Build the layers below the user interface as shared libraries" ${_pelko_shared_default})

# pelko_add_layer(<name> [STATIC] [SOURCES ...] [USES <lower layers>...] [LINKS <other libraries>...])
# STATIC keeps the layer static under PELKO_SHARED_LAYERS. Paths are relative to the calling folder. USES names layers only; LINKS takes
# anything else the sources need (Qt modules, system libraries). A layer made
# without SOURCES is filled by the folders it takes files from, each with
# target_sources(<name> PRIVATE ...) of its own files.
function(pelko_add_layer name)
  cmake_parse_arguments(L "STATIC" "" "SOURCES;USES;LINKS" ${ARGN})
  if(PELKO_SHARED_LAYERS AND NOT L_STATIC)
    add_library(${name} SHARED ${L_SOURCES})
    # A program may need a layer only for its resources (the catalogues), with
    # no symbol of it referenced: the linker must keep the library anyway.
    target_link_options(${name} INTERFACE "LINKER:--no-as-needed")
  else()
    add_library(${name} STATIC ${L_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/client")
  target_link_libraries(${name} PUBLIC pelko_qt_cfg ${L_USES} ${L_LINKS})
  pelko_precompile(${name})
  set_property(GLOBAL APPEND PROPERTY PELKO_LAYERS ${name})
  set_target_properties(${name} PROPERTIES PELKO_USES "${L_USES}")
endfunction()

# Every library of the client precompiles the same header; a build with
# -DPELKO_PCH=OFF proves that each file includes what it uses. A unity build
# goes without: a batch of sources parses the headers once anyway, and loading
# the ~160 MB header cost a unit of 16 sources more processor time (mostly in
# the kernel) than parsing them did.
function(pelko_precompile target)
  if(PELKO_PCH AND NOT PELKO_UNITY)
    target_precompile_headers(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/pch_qt.h")
  endif()
endfunction()

# Writes, for the layer check, each layer's sources and the layers it uses.
function(pelko_write_layer_map file)
  get_property(layers GLOBAL PROPERTY PELKO_LAYERS)
  set(body "")
  foreach(layer IN LISTS layers)
    get_target_property(dir ${layer} SOURCE_DIR)
    string(APPEND body "layer ${layer}\n")
    string(APPEND body "dir ${dir}\n")
    string(APPEND body "uses $<JOIN:$<TARGET_PROPERTY:${layer},PELKO_USES>, >\n")
    string(APPEND body "sources $<JOIN:$<TARGET_PROPERTY:${layer},SOURCES>,;>\n")
  endforeach()
  file(GENERATE OUTPUT "${file}" CONTENT "${body}")
endfunction()

# pelko_qml_files(<module target> <files>...)
# Adds a folder's QML files to a QML module that another folder made; paths are
# relative to the calling folder, and each file keeps only its name in the
# module. Qt 6.4's qt_target_qml_sources() called from another folder leaves
# the cache sources it generates there without a rule that makes them, so the
# files are gathered on the target and added in one call from the module's own
# folder, after every folder has given its own (pelko_add_gathered_qml_files).
function(pelko_qml_files target)
  foreach(file IN LISTS ARGN)
    get_filename_component(path "${file}" ABSOLUTE)
    get_filename_component(name "${file}" NAME)
    set_source_files_properties("${path}" TARGET_DIRECTORY ${target} PROPERTIES QT_RESOURCE_ALIAS "${name}")
    set_property(TARGET ${target} APPEND PROPERTY PELKO_QML_FILES "${path}")
  endforeach()
endfunction()

function(pelko_add_gathered_qml_files target)
  get_target_property(files ${target} PELKO_QML_FILES)
  qt_target_qml_sources(${target} QML_FILES ${files})
endfunction()
