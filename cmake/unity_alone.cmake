# Sources that a unity build compiles on their own, as paths from the
# repository root. Each shares a name in its anonymous namespace (or a static
# helper) with another file of its target, in a folder where a rename would
# collide with work in progress; a file leaves this list once its names are
# its own.
set(PELKO_UNITY_ALONE
  client/application/boot/boot_sequence.cpp
  client/common/analytics/analytics_wire.cpp
  client/common/analytics/client_report_outbox.cpp
  client/common/antiblock/config_fetch.cpp
  client/common/antiblock/gateway_neighbours.cpp
  client/common/antiblock/gateway_ops.cpp
  client/common/antiblock/gateway_session.cpp
  client/common/antiblock/region_network.cpp
  client/common/antiblock/transport.cpp
  client/common/desktop_hooks/link.cpp
  client/common/request/request_targets.cpp
  client/controller/proxies_selection.cpp
  client/controller/setup_config.cpp
  client/controller/setup_controller_ext.cpp
  client/manager/scheduler/scheduler_identity.cpp
  client/providers/derived/lookup_cells.cpp
  client/providers/derived/navigation_cells.cpp
  client/providers/derived/service_state_cells.cpp
  client/widgets/scaffold_search.cpp
  helper/src/service/hub/routes.cpp
  testing/engine/scheduler_policy.cpp
  tests/client/exit/system_proxy_exit_test.cpp
  tests/client/facade/profile_chain_test.cpp
  tests/client/l10n/catalogue_lint_test.cpp
  tests/client/l10n/persian_catalogue_test.cpp
  tests/client/scheduler/ranking_usage_test.cpp
  tests/client/settings/clash_config_json_test.cpp
  tests/client/tabs_charts/grid_layout_test.cpp
  tests/helper/wine_prefix.cpp
)
