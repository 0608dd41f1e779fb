# Folders that several subsystems grow at once: each subsystem keeps its list
# of sources in its own "<name>.cmake" fragment beside the folder's
# CMakeLists.txt, so no two of them edit one build file.
macro(pelko_include_fragments)
  file(GLOB _pelko_fragments CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cmake")
  list(SORT _pelko_fragments)
  foreach(_pelko_fragment IN LISTS _pelko_fragments)
    include("${_pelko_fragment}")
  endforeach()
endmacro()

# Adds every subfolder that has a CMakeLists.txt, except those named.
macro(pelko_add_subfolders)
  file(GLOB _pelko_subdirs LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT _pelko_subdirs)
  foreach(_pelko_subdir IN LISTS _pelko_subdirs)
    get_filename_component(_pelko_name "${_pelko_subdir}" NAME)
    if(IS_DIRECTORY "${_pelko_subdir}" AND EXISTS "${_pelko_subdir}/CMakeLists.txt"
       AND NOT _pelko_name IN_LIST ARGN)
      add_subdirectory("${_pelko_subdir}")
    endif()
  endforeach()
endmacro()
