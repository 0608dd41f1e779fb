# The power button, the time and status pill under it, and the connect-flow sheet.
# Paths from client/application.
set(pelko_app_dash_power_sources
  ../views/dashboard/ambient_motion.cpp ../views/dashboard/ambient_motion.h
  ../views/dashboard/connect_flow_sheet_model.cpp ../views/dashboard/connect_flow_sheet_model.h
  ../views/dashboard/connect_flow_texts.cpp ../views/dashboard/connect_flow_texts.h
  ../views/dashboard/power_disc.cpp ../views/dashboard/power_disc.h)
set(pelko_app_dash_power_qml
  ../views/dashboard/PowerButton.qml
  ../views/dashboard/ConnectionTime.qml
  ../views/dashboard/ConnectFlowSheet.qml
  ../views/dashboard/ConnectFlowStepRow.qml)
