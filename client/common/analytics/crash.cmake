# Crash capture: the crash reporter and its hooks, crash markers and their
# reporting pass, and the native host that main() arms before anything else.
target_sources(pelko_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/crash_directory.cpp ${CMAKE_CURRENT_LIST_DIR}/crash_directory.h
  ${CMAKE_CURRENT_LIST_DIR}/crash_sinks.h
  ${CMAKE_CURRENT_LIST_DIR}/crash_reporter.cpp ${CMAKE_CURRENT_LIST_DIR}/crash_reporter.h
  ${CMAKE_CURRENT_LIST_DIR}/crash_reporting_application.h
  ${CMAKE_CURRENT_LIST_DIR}/detached_task.cpp ${CMAKE_CURRENT_LIST_DIR}/detached_task.h
  ${CMAKE_CURRENT_LIST_DIR}/telemetry_crash_sinks.cpp ${CMAKE_CURRENT_LIST_DIR}/telemetry_crash_sinks.h
  ${CMAKE_CURRENT_LIST_DIR}/native_crash_marker.cpp ${CMAKE_CURRENT_LIST_DIR}/native_crash_marker.h
  ${CMAKE_CURRENT_LIST_DIR}/native_crash_marker_reporter.cpp ${CMAKE_CURRENT_LIST_DIR}/native_crash_marker_reporter.h
  ${PROJECT_SOURCE_DIR}/client/platform/native_crash_host.h
  ${PROJECT_SOURCE_DIR}/client/platform/linux/native_crash_host_linux.cpp
  ${PROJECT_SOURCE_DIR}/client/platform/signal_safe_file.h
  ${PROJECT_SOURCE_DIR}/client/platform/linux/signal_safe_file.cpp)
