# The node scheduling sources of pelko_app (paths from this folder).
set(pelko_app_scheduler_sources
  ../manager/scheduler/node_ranking.cpp ../manager/scheduler/node_ranking.h
  ../manager/scheduler/proxy_usage.cpp ../manager/scheduler/proxy_usage.h
  ../manager/scheduler/scheduler_engine_ports.cpp ../manager/scheduler/scheduler_engine_ports.h
  ../manager/scheduler/scheduler_policy.cpp ../manager/scheduler/scheduler_policy.h
  ../manager/scheduler/scheduler_installer.cpp ../manager/scheduler/scheduler_installer.h
  ../manager/scheduler/scheduler_receipts.cpp ../manager/scheduler/scheduler_receipts.h
  ../manager/scheduler/scheduler_refresh.cpp ../manager/scheduler/scheduler_refresh.h
  ../manager/scheduler/scheduler_runtime.cpp ../manager/scheduler/scheduler_runtime.h
  ../manager/scheduler/scheduler_selection.cpp ../manager/scheduler/scheduler_selection.h
  ../manager/scheduler/scheduler_session.cpp ../manager/scheduler/scheduler_session.h
  ../manager/scheduler/scheduler_text.cpp ../manager/scheduler/scheduler_text.h
  ../manager/scheduler/smart_select.cpp ../manager/scheduler/smart_select.h
  ../manager/scheduler/smart_switch.cpp ../manager/scheduler/smart_switch.h
  ../controller/scheduler_heartbeat.cpp ../controller/scheduler_heartbeat.h
  ../controller/scheduler_neighbours.cpp ../controller/scheduler_neighbours.h
  ../controller/scheduler_services.cpp ../controller/scheduler_services.h)
