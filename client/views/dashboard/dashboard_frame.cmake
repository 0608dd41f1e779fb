# The home page's pager and navigation and the dashboard's frame with its dialogs.
# Paths from client/application.
set(pelko_app_dash_frame_sources
  ../views/dashboard/refresh_result.h)
set(pelko_app_dash_frame_qml)
