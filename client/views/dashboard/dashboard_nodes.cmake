# The node selection page: region tabs, the node lists, the delay cells, the pin sheet and the test of all nodes.
# Paths from client/application.
set(pelko_app_dash_nodes_sources)
set(pelko_app_dash_nodes_qml)
