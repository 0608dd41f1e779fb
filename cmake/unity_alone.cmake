# Sources that a unity build compiles on their own, as paths from the
# repository root. Each shares a name in its anonymous namespace (or a static
# helper) with another file of its target, in a folder where a rename would
# collide with work in progress; a file leaves this list once its names are
# its own.
set(PELKO_UNITY_ALONE
  client/common/analytics/analytics_wire.cpp
  client/common/analytics/client_report_outbox.cpp
  client/common/antiblock/config_fetch.cpp
  client/common/antiblock/gateway_ops.cpp
  client/common/antiblock/region_network.cpp
  client/common/antiblock/transport.cpp
  client/widgets/scaffold_search.cpp
  helper/src/service/hub/routes.cpp
  testing/engine/scheduler_policy.cpp
)
