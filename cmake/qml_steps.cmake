# The copies of each QML module's files into the module's build folder.
include_guard(GLOBAL)

# pelko_qml_copies_in_one_step(<module target>)
# Qt copies each QML file and resource of a module into the module's build
# folder (what qmllint and tools read the module from) through a build step
# of its own per file: some 550 steps of ~0.4 s each, nearly all of it a
# process start. This replaces them with one step that copies every changed
# file. Call it from the module's folder once all its files are added. Where
# the copies it would make differ from Qt's (a file added in a way this does
# not foresee), Qt's steps stay.
function(pelko_qml_copies_in_one_step target)
  if(NOT TARGET ${target}_tooling)
    return()
  endif()
  get_target_property(output_dir ${target} QT_QML_MODULE_OUTPUT_DIRECTORY)
  get_target_property(tooling ${target}_tooling SOURCES)
  get_target_property(qml_files ${target} QT_QML_MODULE_QML_FILES)
  get_target_property(resources ${target} QT_QML_MODULE_RESOURCES)

  # Qt's copies: the tooling sources inside the module's build folder.
  set(qt_copies "")
  set(other_tooling "")
  foreach(file IN LISTS tooling)
    string(FIND "${file}" "${output_dir}/" in_output)
    if(in_output EQUAL 0)
      list(APPEND qt_copies "${file}")
    else()
      list(APPEND other_tooling "${file}")
    endif()
  endforeach()

  # Ours: each file lands at its resource alias, or at its path relative to
  # this folder (how Qt names it).
  set(copies "")
  set(sources "")
  set(folders "")
  foreach(file IN LISTS qml_files resources)
    if(NOT file)
      continue()
    endif()
    get_source_file_property(alias "${file}" QT_RESOURCE_ALIAS)
    if(NOT alias)
      file(RELATIVE_PATH alias "${CMAKE_CURRENT_SOURCE_DIR}" "${file}")
    endif()
    get_filename_component(alias_name "${alias}" NAME)
    get_filename_component(name "${file}" NAME)
    if(NOT alias_name STREQUAL name)
      # copy_if_different into a folder keeps the source's name.
      message(STATUS "${target}: the QML module's files are copied by Qt's own steps")
      return()
    endif()
    set(out "${output_dir}/${alias}")
    get_filename_component(folder "${out}" DIRECTORY)
    string(MAKE_C_IDENTIFIER "${folder}" key)
    list(APPEND _pelko_copy_${key} "${file}")
    list(APPEND folders "${folder}")
    list(APPEND copies "${out}")
    list(APPEND sources "${file}")
  endforeach()

  set(expected ${qt_copies})
  set(ours ${copies})
  list(SORT expected)
  list(SORT ours)
  if(NOT expected OR NOT expected STREQUAL ours)
    message(STATUS "${target}: the QML module's files are copied by Qt's own steps")
    return()
  endif()

  list(REMOVE_DUPLICATES folders)
  set(commands "")
  foreach(folder IN LISTS folders)
    string(MAKE_C_IDENTIFIER "${folder}" key)
    list(APPEND commands COMMAND "${CMAKE_COMMAND}" -E make_directory "${folder}"
      COMMAND "${CMAKE_COMMAND}" -E copy_if_different ${_pelko_copy_${key}} "${folder}")
  endforeach()
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}_qml_copies.stamp")
  add_custom_command(OUTPUT "${stamp}"
    BYPRODUCTS ${copies}
    ${commands}
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS ${sources}
    COMMENT "Copying the files of QML module ${target}"
    VERBATIM)
  set_property(TARGET ${target}_tooling PROPERTY SOURCES ${other_tooling} "${stamp}")
endfunction()
