# The power button, the time and status pill under it, and the connect-flow sheet.
# Paths from client/application.
set(pelko_app_dash_power_sources)
set(pelko_app_dash_power_qml)
