# The node selector card with its provisioning, fetching and failure states, the refresh and delay-test buttons, and the subscription refresh they share.
# Paths from client/application.
set(pelko_app_dash_selector_sources)
set(pelko_app_dash_selector_qml)
