# The engine facade and the engine-event handling.
target_sources(pelko_core PRIVATE
  core_controller.cpp core_controller.h
  core_selection_epoch.cpp core_selection_epoch.h
  data_probe_result.h)
target_sources(pelko_core PRIVATE
  core_app_hooks.h
  core_manager.cpp core_manager.h)
