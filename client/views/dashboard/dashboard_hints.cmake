# The hint banners, the smart-switch toast, the mode and TUN controls and the traffic bar.
# Paths from client/application.
set(pelko_app_dash_hints_sources
  ../views/dashboard/dashboard_hints.cpp ../views/dashboard/dashboard_hints.h
  ../views/dashboard/secondary_controls_model.cpp ../views/dashboard/secondary_controls_model.h
  ../views/dashboard/traffic_bar_model.cpp ../views/dashboard/traffic_bar_model.h)
set(pelko_app_dash_hints_qml
  ../views/dashboard/DataStuckHintBanner.qml
  ../views/dashboard/EnhancedHintBanner.qml
  ../views/dashboard/EnhancedInfoDialog.qml
  ../views/dashboard/HintBanner.qml
  ../views/dashboard/ModeSegment.qml
  ../views/dashboard/SecondaryControls.qml
  ../views/dashboard/SmartSwitchToast.qml
  ../views/dashboard/TrafficBar.qml
  ../views/dashboard/TrafficStat.qml)
