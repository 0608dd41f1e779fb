# The node scheduling sources of pelko_app (paths from this folder).
set(pelko_app_scheduler_sources
  ../manager/node_ranking.cpp ../manager/node_ranking.h
  ../manager/proxy_usage.cpp ../manager/proxy_usage.h
  ../manager/scheduler_engine_ports.cpp ../manager/scheduler_engine_ports.h
  ../manager/scheduler_policy.cpp ../manager/scheduler_policy.h
  ../manager/scheduler_installer.cpp ../manager/scheduler_installer.h
  ../manager/scheduler_receipts.cpp ../manager/scheduler_receipts.h
  ../manager/scheduler_refresh.cpp ../manager/scheduler_refresh.h
  ../manager/scheduler_runtime.cpp ../manager/scheduler_runtime.h
  ../manager/scheduler_selection.cpp ../manager/scheduler_selection.h
  ../manager/scheduler_session.cpp ../manager/scheduler_session.h
  ../manager/scheduler_text.cpp ../manager/scheduler_text.h
  ../manager/smart_select.cpp ../manager/smart_select.h
  ../manager/smart_switch.cpp ../manager/smart_switch.h
  ../controller/scheduler_heartbeat.cpp ../controller/scheduler_heartbeat.h
  ../controller/scheduler_neighbours.cpp ../controller/scheduler_neighbours.h
  ../controller/scheduler_parts.h
  ../controller/scheduler_services.cpp ../controller/scheduler_services.h)
