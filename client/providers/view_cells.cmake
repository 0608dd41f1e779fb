# The keyed state-cell families and the screens' own run-time cells.
target_sources(pelko_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/keyed_cells.h
  ${CMAKE_CURRENT_LIST_DIR}/view_cells.h)
