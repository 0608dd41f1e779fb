# The status cards and the mode and quick-option cards.
# Paths from client/application.
set(pelko_app_dash_cards_sources
  ../views/dashboard/status_card_models.cpp ../views/dashboard/status_card_models.h
  ../views/dashboard/memory_info_model.cpp ../views/dashboard/memory_info_model.h
  ../views/dashboard/mode_card_models.cpp ../views/dashboard/mode_card_models.h)
set(pelko_app_dash_cards_qml
  ../views/dashboard/TrafficUsageCard.qml
  ../views/dashboard/NetworkSpeedCard.qml
  ../views/dashboard/MemoryInfoCard.qml
  ../views/dashboard/NetworkDetectionCard.qml
  ../views/dashboard/IntranetIpCard.qml
  ../views/dashboard/CardLine.qml
  ../views/dashboard/CardLineText.qml
  ../views/dashboard/CardLoadingLine.qml
  ../views/dashboard/OutboundModeCard.qml
  ../views/dashboard/OutboundModeV2Card.qml
  ../views/dashboard/QuickOptionCard.qml
  ../views/dashboard/QuickOptionSheet.qml
  ../views/dashboard/TunButtonCard.qml
  ../views/dashboard/SystemProxyButtonCard.qml
  ../views/dashboard/VpnButtonCard.qml)
