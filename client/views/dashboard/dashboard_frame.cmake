# The home page's pager and navigation and the dashboard's frame with its dialogs.
# Paths from client/application.
# The deployment's links the dashboard's title bar shares.
set(PELKO_TELEGRAM_GROUP_URL "https://t.me/pelkovpn" CACHE STRING "Invite link of the operator's chat group")
set(PELKO_SITE_URL "https://pelkovpn.com" CACHE STRING "Address of the product's web site")
configure_file("${CMAKE_CURRENT_LIST_DIR}/dashboard_links.cpp.in"
  "${CMAKE_CURRENT_BINARY_DIR}/generated/dashboard_links.cpp" @ONLY)
set(pelko_app_dash_frame_sources
  "${CMAKE_CURRENT_BINARY_DIR}/generated/dashboard_links.cpp"
  ../views/dashboard/dashboard_frame_model.cpp ../views/dashboard/dashboard_frame_model.h
  ../views/dashboard/dithered_glow.cpp ../views/dashboard/dithered_glow.h
  ../views/dashboard/home_services.cpp ../views/dashboard/home_services.h
  ../views/dashboard/qr_code_item.cpp ../views/dashboard/qr_code_item.h
  ../views/dashboard/refresh_result.h)
set(pelko_app_dash_frame_qml
  ../views/HomeNavigationBar.qml
  ../views/HomePager.qml
  ../views/HomePageSlot.qml
  ../views/HomePageStack.qml
  ../views/PagePlaceholder.qml
  ../views/dashboard/DashboardView.qml
  ../views/dashboard/LanguagePickerDialog.qml
  ../views/dashboard/LinkSheetDialog.qml
  ../views/dashboard/NodeSelectionRoute.qml
  ../views/dashboard/SupportChatPage.qml
  ../views/dashboard/TroubleFlow.qml)
