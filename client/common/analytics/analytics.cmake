# Analytics: event queues and their delivery, retention and direct events, the
# heartbeat delivery buffer; the platform registry they keep the install marker in.
configure_file("${CMAKE_CURRENT_LIST_DIR}/analytics_settings.cpp.in"
               "${CMAKE_CURRENT_BINARY_DIR}/analytics_settings_builtin.cpp" @ONLY)
target_sources(pelko_core PRIVATE
  "${CMAKE_CURRENT_BINARY_DIR}/analytics_settings_builtin.cpp"
  ${CMAKE_CURRENT_LIST_DIR}/analytics_settings.cpp ${CMAKE_CURRENT_LIST_DIR}/analytics_settings.h
  ${CMAKE_CURRENT_LIST_DIR}/telemetry_environment.cpp ${CMAKE_CURRENT_LIST_DIR}/telemetry_environment.h
  ${CMAKE_CURRENT_LIST_DIR}/analytics.cpp ${CMAKE_CURRENT_LIST_DIR}/analytics.h
  ${CMAKE_CURRENT_LIST_DIR}/analytics_queue_store.cpp ${CMAKE_CURRENT_LIST_DIR}/analytics_queue_store.h
  ${CMAKE_CURRENT_LIST_DIR}/analytics_delivery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/analytics_retention.cpp
  ${CMAKE_CURRENT_LIST_DIR}/analytics_diagnostic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/analytics_ids.cpp
  ${CMAKE_CURRENT_LIST_DIR}/heartbeat_delivery.cpp ${CMAKE_CURRENT_LIST_DIR}/heartbeat_delivery.h
  ${PROJECT_SOURCE_DIR}/client/platform/registry.h
  ${PROJECT_SOURCE_DIR}/client/platform/file_registry.cpp ${PROJECT_SOURCE_DIR}/client/platform/file_registry.h)
