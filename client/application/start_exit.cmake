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
  ../manager/global_selection.cpp ../manager/global_selection.h
  ../manager/profile_apply.cpp ../manager/profile_apply.h
  ../manager/proxy_manager.cpp ../manager/proxy_manager.h
  ../manager/safe_start_transaction.cpp ../manager/safe_start_transaction.h
  ../manager/start_gate.cpp ../manager/start_gate.h
  ../manager/start_outcome.cpp ../manager/start_outcome.h
  ../manager/wait_for_listening.cpp ../manager/wait_for_listening.h
  ../views/exiting_overlay.cpp ../views/exiting_overlay.h
  ../views/quick_exit_overlay_host.cpp ../views/quick_exit_overlay_host.h)
set(pelko_app_start_exit_qml
  ../views/ExitingView.qml
  ../views/ExitPhaseRow.qml)
