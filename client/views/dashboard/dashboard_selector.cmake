# The node selector card with its provisioning, fetching and failure states, the refresh and delay-test buttons, and the subscription refresh they share.
# Paths from client/application.
set(pelko_app_dash_selector_sources
  ../views/dashboard/node_selector_model.cpp ../views/dashboard/node_selector_model.h
  ../views/dashboard/subscription_refresher.cpp ../views/dashboard/subscription_refresher.h
  ../views/dashboard/node_delay_tester.cpp ../views/dashboard/node_delay_tester.h
  ../views/dashboard/connection_trouble_model.cpp ../views/dashboard/connection_trouble_model.h)
set(pelko_app_dash_selector_qml
  ../views/dashboard/NodeSelectorCard.qml
  ../views/dashboard/ProvisioningCard.qml
  ../views/dashboard/BootstrapFetchingCard.qml
  ../views/dashboard/RefreshButton.qml
  ../views/dashboard/DelayTestButton.qml
  ../views/dashboard/ConnectionTroubleDialog.qml
  ../views/dashboard/RepairProgressDialog.qml
  ../views/dashboard/FloatingNote.qml)
