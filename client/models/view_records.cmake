# Display texts, screen filters and the view-state records screens watch.
target_sources(pelko_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/common/closure.h
  ${CMAKE_CURRENT_LIST_DIR}/common/dialog_records.h
  ${CMAKE_CURRENT_LIST_DIR}/common/display_texts.cpp ${CMAKE_CURRENT_LIST_DIR}/common/display_texts.h
  ${CMAKE_CURRENT_LIST_DIR}/common/layout_constants.cpp ${CMAKE_CURRENT_LIST_DIR}/common/layout_constants.h
  ${CMAKE_CURRENT_LIST_DIR}/common/navigation_item.h
  ${CMAKE_CURRENT_LIST_DIR}/common/view_lists.cpp ${CMAKE_CURRENT_LIST_DIR}/common/view_lists.h
  ${CMAKE_CURRENT_LIST_DIR}/state/message_state.cpp ${CMAKE_CURRENT_LIST_DIR}/state/message_state.h
  ${CMAKE_CURRENT_LIST_DIR}/state/navigation_state.cpp ${CMAKE_CURRENT_LIST_DIR}/state/navigation_state.h
  ${CMAKE_CURRENT_LIST_DIR}/state/network_detection_state.h)
