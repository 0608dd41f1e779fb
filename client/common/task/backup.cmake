target_sources(pelko_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/backup_archive.cpp ${CMAKE_CURRENT_LIST_DIR}/backup_archive.h
  ${CMAKE_CURRENT_LIST_DIR}/backup_task.cpp ${CMAKE_CURRENT_LIST_DIR}/backup_task.h
  ${CMAKE_CURRENT_LIST_DIR}/shaking_profile_task.cpp ${CMAKE_CURRENT_LIST_DIR}/shaking_profile_task.h)
target_link_libraries(pelko_core PUBLIC PkgConfig::LIBZIP)

# Reading archives opens their database with SQLite; kept in a library of its
# own so the core's compile flags do not change with it.
add_library(pelko_backup_restore STATIC
  ${CMAKE_CURRENT_LIST_DIR}/old_to_now_task.cpp ${CMAKE_CURRENT_LIST_DIR}/old_to_now_task.h
  ${CMAKE_CURRENT_LIST_DIR}/restore_task.cpp ${CMAKE_CURRENT_LIST_DIR}/restore_task.h)
target_link_libraries(pelko_backup_restore PUBLIC pelko_core PRIVATE SQLiteCpp)
