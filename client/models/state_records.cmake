# View-state records built on the profile records.
target_sources(pelko_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/state/migration_data.h
  ${CMAKE_CURRENT_LIST_DIR}/state/profiles_state.h)
