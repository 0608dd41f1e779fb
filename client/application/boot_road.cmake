# The boot road: the root view's state from the first frame to the home
# screen (guest trial or stored session, region gate, the controller's
# attach, the bootstrap fetch), the stale-proxy check, the region texts, and
# the views the root view chooses between.
set(pelko_app_boot_sources
  ../controller/boot_account.cpp ../controller/boot_account.h
  boot/boot_road.cpp boot/boot_road.h
  boot/boot_sequence.cpp boot/boot_sequence.h
  ../views/boot/login_model.cpp ../views/boot/login_model.h
  ../views/boot/region_texts.cpp ../views/boot/region_texts.h
  ../manager/start/stale_proxy_cleanup.cpp ../manager/start/stale_proxy_cleanup.h
  ../controller/attach_controller_ext.cpp ../controller/attach_controller_ext.h
  ../platform/linux/own_processes.cpp ../platform/linux/own_processes.h)
set(pelko_app_boot_qml
  ../views/boot/BootSplash.qml
  ../views/home/HomePage.qml
  ../views/boot/LoginView.qml
  ../views/boot/RegionGateView.qml
  ../views/root/RootView.qml)
