# One interface target carries the language level, warnings and definitions that
# every target of the project links, so they are set in one place.
include_guard(GLOBAL)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Debug CACHE STRING "Build type" FORCE)
endif()

# ccache, configured by the build rather than the user's environment:
# - the precompiled headers need the sloppiness ccache documents for them, or
#   every unit that includes one is refused ("Could not use precompiled header");
# - paths are made relative to the repository root and the working directory is
#   left out of the hash, so a clean clone in another folder (CI) hits what the
#   developer's own build put in the cache;
# - include files' hashes are kept by inode between compiles (a direct hit
#   hashed the ~160 MB precompiled header and every Qt header it includes anew);
# - the cache may grow to 20 GB (PELKO_CCACHE_MAXSIZE): a precompiled header is
#   ~160 MB, and once one is evicted the next build compiles it anew with its
#   own paths inside, so every unit that includes it misses too (a default 5 GB
#   cache, shared by a few build folders, evicted the application layer's);
# - a miss runs no preprocessor of its own (depend mode): the compiler's
#   dependency file says what was included. Otherwise each miss preprocessed
#   its unit once more only to hash it, which made a cold build's compiles
#   half as costly again (a test unit: 15.9 s against 9.8 s bare, 11.0 s in
#   depend mode). The price is the fallback to a preprocessed match, which
#   only the precompiled header's own compile keeps (PELKO_CCACHE_PREPROCESSED
#   launcher): its source names the header by its absolute path, so in a
#   clone elsewhere only its preprocessed text matches.
set(PELKO_CCACHE_MAXSIZE "20G" CACHE STRING "Size the build lets ccache's cache grow to")
include("${CMAKE_CURRENT_LIST_DIR}/huge_pages.cmake")
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  get_filename_component(_pelko_repo_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
  set(PELKO_CCACHE_PREPROCESSED
    /usr/bin/env
    ${PELKO_TOOL_ENVIRONMENT}
    "CCACHE_BASEDIR=${_pelko_repo_root}"
    CCACHE_NOHASHDIR=1
    CCACHE_INODECACHE=1
    "CCACHE_MAXSIZE=${PELKO_CCACHE_MAXSIZE}"
    "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${PELKO_CCACHE_PREPROCESSED} CCACHE_DEPEND=1 "${CCACHE_PROGRAM}")
  list(APPEND PELKO_CCACHE_PREPROCESSED "${CCACHE_PROGRAM}")
elseif(PELKO_TOOL_ENVIRONMENT AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER /usr/bin/env ${PELKO_TOOL_ENVIRONMENT})
endif()
if(PELKO_TOOL_ENVIRONMENT AND NOT CMAKE_CXX_LINKER_LAUNCHER)
  set(CMAKE_CXX_LINKER_LAUNCHER /usr/bin/env ${PELKO_TOOL_ENVIRONMENT})
endif()

# Qt's build tools write the same output in every build folder only with a
# fixed hash seed (qmlcachegen orders its locals by hash) and fixed file dates
# (rcc stores each file's modification time): otherwise their sources, and
# every batch that holds one, miss ccache in a clean clone.
# Every custom command starts through build/pelko_launch, which runs
# qmlcachegen through cmake/qmlcachegen_cache.py, a cache every build folder
# shares (ccache does not cover it), and anything else as it is, each with
# the tools' huge pages (cmake/huge_pages.cmake) like the compiler and linker;
# PELKO_QMLCACHEGEN_CACHE=OFF leaves the cache out.
option(PELKO_QMLCACHEGEN_CACHE "Run qmlcachegen through the build's shared cache" ON)
# The system's interpreter first: a version manager's shim in PATH costs
# tens of milliseconds on each of the several hundred runs.
find_program(PELKO_PYTHON3 NAMES python3 HINTS /usr/bin REQUIRED)
get_filename_component(_pelko_launcher_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(_pelko_launch "#!/bin/sh\nexport QT_HASH_SEED=0 QT_RCC_SOURCE_DATE_OVERRIDE=1 SOURCE_DATE_EPOCH=1\n")
foreach(_pelko_variable IN LISTS PELKO_TOOL_ENVIRONMENT)
  string(APPEND _pelko_launch "export \"${_pelko_variable}\"\n")
endforeach()
if(PELKO_QMLCACHEGEN_CACHE)
  string(APPEND _pelko_launch "case \"$1\" in\n  */qmlcachegen) exec \"${PELKO_PYTHON3}\" -S \"${_pelko_launcher_root}/cmake/qmlcachegen_cache.py\" \"${_pelko_launcher_root}\" \"${CMAKE_BINARY_DIR}\" \"$@\" ;;\nesac\n")
endif()
string(APPEND _pelko_launch "exec \"$@\"\n")
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/pelko_launch" CONTENT "${_pelko_launch}" @ONLY)
file(CHMOD "${CMAKE_BINARY_DIR}/pelko_launch" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set_property(GLOBAL PROPERTY RULE_LAUNCH_CUSTOM "${CMAKE_BINARY_DIR}/pelko_launch")

# Unity builds: each target's sources compile in batches, one unit per batch.
# Qt's and the JSON library's headers cost seconds per unit however little a
# file holds, so batching a few files divides the header work between them.
# PELKO_UNITY=OFF compiles every file on its own (an edit then rebuilds only
# that file, and each file must include what it uses). Within a batch, names
# of one file's anonymous namespace meet the next file's: a clash is settled
# with a rename, with helpers in
#   namespace { namespace PELKO_UNITY_ID { ... } }
# (a name unique to each file of a batch) called as PELKO_UNITY_ID::name, or by
# listing the file in cmake/unity_alone.cmake.
#
# The batches are written here rather than by CMake's UNITY_BUILD: CMake
# includes each source by its absolute path, so a batch's text differs in
# every clone and misses ccache there (a clean clone rebuilt everything after
# the developer's own build of the same commit). Ours include each source by
# a path relative to the batch file, which is the same in every clone whose
# build folder sits at the same place in the tree.
option(PELKO_UNITY "Compile each target's sources in batches (unity build)" ON)
set(PELKO_UNITY_BATCH_SIZE "16" CACHE STRING "Sources per unit of a unity build")

# Sources that compile on their own (cmake/unity_alone.cmake says why).
include("${CMAKE_CURRENT_LIST_DIR}/unity_alone.cmake")
get_filename_component(_pelko_unity_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# Writes a file only when its text changes, so a new configure does not
# rebuild batches that stayed the same.
function(_pelko_write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()

# Whether a source of target t can join a batch: C++ sources of the tree and
# qmlcachegen's output (the same in every build folder), without flags of
# their own. Sources the build writes otherwise (the build's own app secret,
# engine digests) differ between build folders: batched, they would make
# their whole batch miss ccache in a clean clone.
function(_pelko_unity_batchable t abs rel out)
  set(${out} OFF PARENT_SCOPE)
  if(NOT abs MATCHES "\\.(cpp|cc|cxx)$" OR rel IN_LIST PELKO_UNITY_ALONE)
    return()
  endif()
  string(FIND "${abs}" "${CMAKE_BINARY_DIR}/" in_build)
  if(in_build EQUAL 0 AND NOT abs MATCHES "/\\.rcc/qmlcache/")
    return()
  endif()
  # A source shared by two targets of one folder was batched for the first
  # one already: its HEADER_FILE_ONLY is ours.
  get_source_file_property(ours "${abs}" TARGET_DIRECTORY ${t} PELKO_UNITY_BATCHED)
  if(ours)
    set(${out} ON PARENT_SCOPE)
    return()
  endif()
  foreach(property HEADER_FILE_ONLY SKIP_UNITY_BUILD_INCLUSION COMPILE_OPTIONS
      COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
    get_source_file_property(value "${abs}" TARGET_DIRECTORY ${t} ${property})
    if(value)
      return()
    endif()
  endforeach()
  set(${out} ON PARENT_SCOPE)
endfunction()

function(_pelko_unity_batches t)
  get_target_property(sources ${t} SOURCES)
  get_target_property(source_dir ${t} SOURCE_DIR)
  get_target_property(binary_dir ${t} BINARY_DIR)
  set(batch_dir "${binary_dir}/pelko_unity")
  set(batches "")
  set(text "")
  set(count 0)
  set(members "")
  foreach(src IN LISTS sources)
    if(src MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${source_dir}")
    file(RELATIVE_PATH rel "${_pelko_unity_root}" "${abs}")
    _pelko_unity_batchable(${t} "${abs}" "${rel}" batchable)
    if(NOT batchable)
      continue()
    endif()
    file(RELATIVE_PATH include "${batch_dir}" "${abs}")
    string(MD5 id "${rel}")
    string(APPEND text "#undef PELKO_UNITY_ID\n#define PELKO_UNITY_ID unity_${id}\n#include \"${include}\"\n\n")
    list(APPEND members "${abs}")
    math(EXPR count "${count} + 1")
    if(count EQUAL PELKO_UNITY_BATCH_SIZE)
      list(LENGTH batches index)
      set(batch "${batch_dir}/${t}_${index}.cxx")
      _pelko_write_if_changed("${batch}" "/* written by cmake/compiler_flags.cmake */\n\n${text}")
      list(APPEND batches "${batch}")
      set(text "")
      set(count 0)
    endif()
  endforeach()
  if(count GREATER 0)
    list(LENGTH batches index)
    set(batch "${batch_dir}/${t}_${index}.cxx")
    _pelko_write_if_changed("${batch}" "/* written by cmake/compiler_flags.cmake */\n\n${text}")
    list(APPEND batches "${batch}")
  endif()
  if(members)
    # The sources stay in the target (editors and AUTOMOC still see them) but
    # compile only through their batch.
    set_source_files_properties(${members} TARGET_DIRECTORY ${t} PROPERTIES HEADER_FILE_ONLY ON PELKO_UNITY_BATCHED ON)
    target_sources(${t} PRIVATE ${batches})
  endif()
endfunction()

# Every target made anywhere in the tree is batched once the whole tree has
# been read (Qt's helpers add sources of their own until then).
function(_pelko_unity_all dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(INTERFACE_LIBRARY|UTILITY)$")
      _pelko_unity_batches(${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _pelko_unity_all("${sub}")
  endforeach()
endfunction()
function(_pelko_unity_all_targets)
  _pelko_unity_all("${CMAKE_SOURCE_DIR}")
endfunction()
if(PELKO_UNITY)
  cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _pelko_unity_all_targets)
endif()

# AUTOMOC is on for the whole tree, and each of its targets pays a scan of its
# sources and an (empty) moc unit even when nothing there needs moc: for the
# ~300 test and benchmark programs that was ~300 generator steps and compiles in
# every clean build. Programs under tests/, bench/ and testing/ whose sources
# (and the headers beside them) declare no meta-object go without it.
function(_pelko_automoc_trim t)
  get_target_property(type ${t} TYPE)
  get_target_property(automoc ${t} AUTOMOC)
  get_target_property(qml_uri ${t} QT_QML_MODULE_URI)
  if(NOT type STREQUAL "EXECUTABLE" OR NOT automoc OR qml_uri)
    return()
  endif()
  get_target_property(source_dir ${t} SOURCE_DIR)
  get_target_property(sources ${t} SOURCES)
  foreach(src IN LISTS sources)
    if(src MATCHES "^\\$<")
      return()
    endif()
    get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${source_dir}")
    string(FIND "${abs}" "${CMAKE_BINARY_DIR}/" in_build)
    if(in_build EQUAL 0)
      continue()
    endif()
    get_filename_component(stem "${abs}" NAME_WLE)
    get_filename_component(folder "${abs}" DIRECTORY)
    foreach(file IN ITEMS "${abs}" "${folder}/${stem}.h")
      if(EXISTS "${file}")
        file(STRINGS "${file}" meta REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|QML_ELEMENT|Q_PLUGIN_METADATA|\\.moc\"")
        if(meta)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set_target_properties(${t} PROPERTIES AUTOMOC OFF)
endfunction()
function(_pelko_automoc_all dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    _pelko_automoc_trim(${t})
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _pelko_automoc_all("${sub}")
  endforeach()
endfunction()
function(_pelko_automoc_programs)
  # Only the folders this configure added: a build folder keeps the output
  # folder of one a switch has since left out (the benchmarks).
  get_property(added DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTY SUBDIRECTORIES)
  foreach(dir tests bench testing)
    if("${CMAKE_SOURCE_DIR}/${dir}" IN_LIST added)
      _pelko_automoc_all("${CMAKE_SOURCE_DIR}/${dir}")
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _pelko_automoc_programs)

# moc runs through cmake/moc_cache.py, a cache every build folder shares (ccache
# does not cover moc): a clean clone takes the developer's moc outputs instead
# of running moc on every header again. PELKO_MOC_CACHE=OFF runs moc directly.
option(PELKO_MOC_CACHE "Run moc through the build's shared moc cache" ON)
function(_pelko_moc_cache_all dir wrapper)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(automoc ${t} AUTOMOC)
    if(automoc)
      set_target_properties(${t} PROPERTIES AUTOMOC_EXECUTABLE "${wrapper}")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _pelko_moc_cache_all("${sub}" "${wrapper}")
  endforeach()
endfunction()
function(_pelko_moc_cache)
  if(NOT PELKO_MOC_CACHE OR NOT TARGET Qt6::moc)
    return()
  endif()
  get_target_property(moc Qt6::moc LOCATION)
  set(wrapper "${CMAKE_BINARY_DIR}/pelko_moc")
  file(CONFIGURE OUTPUT "${wrapper}" @ONLY CONTENT
    "#!/bin/sh\nexec \"${PELKO_PYTHON3}\" -S \"${_pelko_unity_root}/cmake/moc_cache.py\" \"${_pelko_unity_root}\" \"${CMAKE_BINARY_DIR}\" \"${moc}\" \"$@\"\n")
  file(CHMOD "${wrapper}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  _pelko_moc_cache_all("${CMAKE_SOURCE_DIR}" "${wrapper}")
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _pelko_moc_cache)

option(PELKO_SANITIZE "Build with AddressSanitizer and UBSan" OFF)

# Debug builds keep line tables only: backtraces and breakpoints by line still
# work, while objects shrink to a fraction and every test links faster. Turn
# off for a session in the debugger that needs local variables.
# The line tables stay in the objects; the rest (the functions' entries and
# their names) goes to a .dwo file beside each object (-gsplit-dwarf), which
# the linker never reads: the names were most of what each of the ~170 links
# of a Debug build merged. The compiler pays for it with two objcopy runs per
# object, which on a cold build cost about what the links save; a build whose
# compiles hit ccache (a clean clone after a build of the same commit, CI's
# usual case) keeps the whole saving. ccache keeps the .dwo with its object.
# gdb reads the .dwo files (`gdb -batch -ex 'info line *ADDRESS' PROGRAM`);
# binutils' addr2line does not, and neither may the sanitizers' own
# symbolizer, so a sanitizer build keeps everything in its objects.
option(PELKO_LIGHT_DEBUG_INFO "Debug builds with line tables only (-g1)" ON)
if(PELKO_LIGHT_DEBUG_INFO)
  set(CMAKE_CXX_FLAGS_DEBUG "-g1")
  if(NOT WIN32 AND NOT PELKO_SANITIZE)
    string(APPEND CMAKE_CXX_FLAGS_DEBUG " -gsplit-dwarf")
  endif()
endif()

# mold links the hundred test programs several times faster than ld.bfd.
if(NOT WIN32)
  find_program(PELKO_MOLD mold)
endif()

# GCC 12 at -O2/-O3 reports checks on inlined library code that cannot fail
# (a std::string built with + is the usual one), as -Warray-bounds, -Wrestrict
# or -Wstringop-overflow. Warnings stay errors in the checked Debug build; an
# optimised build keeps those three as plain warnings, so a Release build
# (scripts/bench) does not stop on them.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(_pelko_lenient_default OFF)
else()
  set(_pelko_lenient_default ON)
endif()
option(PELKO_LENIENT_OPTIMISER_WARNINGS
  "Keep GCC's optimiser-only array-bounds, restrict and string-overflow warnings from failing the build"
  ${_pelko_lenient_default})

if(NOT TARGET pelko_cfg)
  add_library(pelko_cfg INTERFACE)
  target_compile_features(pelko_cfg INTERFACE cxx_std_20)
  target_compile_options(pelko_cfg INTERFACE -Wall -Wextra -Werror)
  # GCC tells a header from a source by the unit's main file: in a unity unit
  # every source counts as a header, so a lambda or an anonymous-namespace type
  # inside one of its templates raises -Wsubobject-linkage, which is meant for
  # headers. A build without unity still checks it.
  if(PELKO_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(pelko_cfg INTERFACE -Wno-subobject-linkage)
  endif()
  if(PELKO_LENIENT_OPTIMISER_WARNINGS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(pelko_cfg INTERFACE
      -Wno-error=array-bounds -Wno-error=restrict -Wno-error=stringop-overflow)
  endif()
  if(PELKO_MOLD)
    target_link_options(pelko_cfg INTERFACE -fuse-ld=mold)
  endif()
  if(PELKO_SANITIZE)
    target_compile_options(pelko_cfg INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(pelko_cfg INTERFACE -fsanitize=address,undefined)
  endif()
endif()

# Definitions for code that uses Qt; the helper service has no Qt.
if(NOT TARGET pelko_qt_cfg)
  add_library(pelko_qt_cfg INTERFACE)
  target_link_libraries(pelko_qt_cfg INTERFACE pelko_cfg)
  target_compile_definitions(pelko_qt_cfg INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_USE_QSTRINGBUILDER
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_STRICT_ITERATORS
    QT_NO_KEYWORDS)
endif()
