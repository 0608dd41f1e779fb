# The hint banners, the smart-switch toast, the mode and TUN controls and the traffic bar.
# Paths from client/application.
set(pelko_app_dash_hints_sources)
set(pelko_app_dash_hints_qml)
