# The start road and the way out: the start gate and transaction, the mixed-port
# wait, the system-proxy channel and manager, render pausing and the window's
# events, the exit's building blocks and its overlay.
set(pelko_app_start_exit_sources
  ../manager/global_selection.h
  ../manager/profile_apply.cpp ../manager/profile_apply.h
  ../manager/safe_start_transaction.cpp ../manager/safe_start_transaction.h
  ../manager/start_gate.cpp ../manager/start_gate.h
  ../manager/start_outcome.cpp ../manager/start_outcome.h
  ../manager/wait_for_listening.cpp ../manager/wait_for_listening.h)
set(pelko_app_start_exit_qml)
