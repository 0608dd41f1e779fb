# The status cards and the mode and quick-option cards.
# Paths from client/application.
set(pelko_app_dash_cards_sources)
set(pelko_app_dash_cards_qml)
