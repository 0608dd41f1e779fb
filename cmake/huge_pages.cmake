# The build's tools run with transparent huge pages (cmake/huge_pages.cpp
# says why): PELKO_TOOL_ENVIRONMENT holds the variables, as NAME=value
# words, that the compiler and linker launchers and build/pelko_launch set.
# Empty where the library cannot be made (not Linux, or a cross build that
# was handed none) or with PELKO_HUGE_PAGES=OFF.
# A cross build's compilers run on this machine too: the outer build hands
# its library down with -DPELKO_HUGE_PAGES_LIBRARY=<path>.
include_guard(GLOBAL)

option(PELKO_HUGE_PAGES "Run the compiler, linker and Qt's generators with transparent huge pages" ON)
set(PELKO_TOOL_ENVIRONMENT "")
if(NOT PELKO_HUGE_PAGES OR NOT CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

if(NOT PELKO_HUGE_PAGES_LIBRARY AND NOT CMAKE_CROSSCOMPILING)
  set(_pelko_huge_pages_source "${CMAKE_CURRENT_LIST_DIR}/huge_pages.cpp")
  set(_pelko_huge_pages_built "${CMAKE_BINARY_DIR}/pelko_huge_pages.so")
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_pelko_huge_pages_source}")
  if(NOT EXISTS "${_pelko_huge_pages_built}" OR "${_pelko_huge_pages_source}" IS_NEWER_THAN "${_pelko_huge_pages_built}")
    execute_process(
      COMMAND "${CMAKE_CXX_COMPILER}" -std=c++20 -O2 -Wall -Wextra -Werror -shared -fPIC
        -o "${_pelko_huge_pages_built}" "${_pelko_huge_pages_source}"
      RESULT_VARIABLE _pelko_huge_pages_result
      ERROR_VARIABLE _pelko_huge_pages_error)
    if(NOT _pelko_huge_pages_result EQUAL 0)
      file(REMOVE "${_pelko_huge_pages_built}")
      message(WARNING "The build's tools run without huge pages: ${_pelko_huge_pages_error}")
    endif()
  endif()
  if(EXISTS "${_pelko_huge_pages_built}")
    set(PELKO_HUGE_PAGES_LIBRARY "${_pelko_huge_pages_built}")
  endif()
endif()

if(PELKO_HUGE_PAGES_LIBRARY)
  set(PELKO_TOOL_ENVIRONMENT "LD_PRELOAD=${PELKO_HUGE_PAGES_LIBRARY}" "GLIBC_TUNABLES=glibc.malloc.hugetlb=1")
endif()
