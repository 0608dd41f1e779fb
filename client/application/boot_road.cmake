# The boot road: the root view's state from the first frame to the home
# screen (guest trial or stored session, region gate, the controller's
# attach, the bootstrap fetch), the stale-proxy check, the region texts, and
# the views the root view chooses between.
set(pelko_app_boot_sources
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
