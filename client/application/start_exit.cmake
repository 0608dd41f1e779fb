# The start road and the way out: the start gate and transaction, the mixed-port
# wait, the system-proxy channel and manager, render pausing, the exit's
# building blocks and its overlay (the window's events are the window
# manager's, with the desktop shell).
set(pelko_app_start_exit_sources
  ../common/exit_watchdog.cpp ../common/exit_watchdog.h
  ../common/pending_saves.cpp ../common/pending_saves.h
  ../common/system_proxy_exit.cpp ../common/system_proxy_exit.h
  ../common/proxy.cpp ../common/proxy.h
  ../common/render.cpp ../common/render.h
  ../plugins/proxy/proxy.cpp ../plugins/proxy/proxy.h
  ../plugins/proxy/proxy_method_channel.cpp ../plugins/proxy/proxy_method_channel.h
  ../plugins/proxy/proxy_platform_interface.h
  ../platform/quick_render_target.h
  ../platform/linux/quick_render_target.cpp
  ../platform/system_proxy_channel.h
  ../platform/linux/system_proxy_channel.cpp
  ../manager/start/global_selection.cpp ../manager/start/global_selection.h
  ../manager/start/profile_apply.cpp ../manager/start/profile_apply.h
  ../manager/start/proxy_manager.cpp ../manager/start/proxy_manager.h
  ../manager/start/safe_start_transaction.cpp ../manager/start/safe_start_transaction.h
  ../manager/start/start_gate.cpp ../manager/start/start_gate.h
  ../manager/start/start_outcome.cpp ../manager/start/start_outcome.h
  ../manager/start/wait_for_listening.cpp ../manager/start/wait_for_listening.h
  ../controller/exiting_overlay.cpp ../controller/exiting_overlay.h
  ../views/exit/quick_exit_overlay_host.cpp ../views/exit/quick_exit_overlay_host.h)
set(pelko_app_start_exit_qml
  ../views/exit/ExitingView.qml
  ../views/exit/ExitPhaseRow.qml)
