# The node selection page: region tabs, the node lists, the delay cells, the pin sheet and the test of all nodes.
# Paths from client/application. The latency tests themselves belong to the proxies screens' folder.
set(pelko_app_dash_nodes_sources
  ../views/dashboard/node_delay_cell.cpp ../views/dashboard/node_delay_cell.h
  ../views/dashboard/node_selection_page_model.cpp ../views/dashboard/node_selection_page_model.h
  ../views/dashboard/node_selection_work.cpp ../views/dashboard/node_selection_work.h
  ../views/proxies/delay_test.cpp ../views/proxies/delay_test.h)
set(pelko_app_dash_nodes_qml
  ../views/dashboard/BlockedTag.qml
  ../views/dashboard/NodeDelayCell.qml
  ../views/dashboard/NodeList.qml
  ../views/dashboard/NodePinSheet.qml
  ../views/dashboard/NodeRowItem.qml
  ../views/dashboard/NodeSelectionPage.qml)
