# The boot road: the root view's state from the first frame to the home
# screen (guest trial or stored session, region gate, the controller's
# attach, the bootstrap fetch), the stale-proxy check, the region texts, and
# the views the root view chooses between.
set(pelko_app_boot_sources
  ../application/boot/boot_decision.cpp ../application/boot/boot_decision.h
  ../application/boot/boot_roles.h
  ../application/boot/boot_self_heal.cpp ../application/boot/boot_self_heal.h
  ../application/boot/boot_texts.cpp ../application/boot/boot_texts.h
  ../application/boot/boot_timer.cpp ../application/boot/boot_timer.h
  ../application/boot/bootstrap_fetch.cpp ../application/boot/bootstrap_fetch.h
  ../application/boot/device_revocation.cpp ../application/boot/device_revocation.h
  ../application/boot/guest_entry.cpp ../application/boot/guest_entry.h
  ../application/boot/guest_warm_up.cpp ../application/boot/guest_warm_up.h
  ../application/boot/network_watch.cpp ../application/boot/network_watch.h
  ../application/boot/periodic_duties.cpp ../application/boot/periodic_duties.h
  ../application/boot/program_boot_roles.cpp ../application/boot/program_boot_roles.h
  ../application/boot/region_gate.cpp ../application/boot/region_gate.h
  ../application/boot_account.cpp ../application/boot_account.h
  ../application/boot_road.cpp ../application/boot_road.h
  ../application/boot_sequence.cpp ../application/boot_sequence.h
  ../application/login_model.cpp ../application/login_model.h
  ../application/region_texts.cpp ../application/region_texts.h
  ../application/stale_proxy_cleanup.cpp ../application/stale_proxy_cleanup.h
  ../controller/attach_controller_ext.cpp ../controller/attach_controller_ext.h
  ../platform/linux/own_processes.cpp ../platform/linux/own_processes.h)
set(pelko_app_boot_qml
  ../views/BootSplash.qml
  ../views/HomePage.qml
  ../views/LoginView.qml
  ../views/RegionGateView.qml
  ../views/RootView.qml)
