# The status cards and the mode and quick-option cards.
# Paths from client/application.
set(pelko_app_dash_cards_sources
  ../views/dashboard/status_card_models.cpp ../views/dashboard/status_card_models.h
  ../views/dashboard/memory_info_model.cpp ../views/dashboard/memory_info_model.h
  ../views/dashboard/mode_card_models.cpp ../views/dashboard/mode_card_models.h)
set(pelko_app_dash_cards_qml)
