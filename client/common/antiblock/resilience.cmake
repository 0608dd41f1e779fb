# Gateway resilience: region signals and the region network channel, the CDN
# address pick, rescue bundles, start-up and endpoint refresh, fallback tiers
# and the emergency manifest.
target_sources(pelko_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/region_network.cpp ${CMAKE_CURRENT_LIST_DIR}/region_network.h
  ${CMAKE_CURRENT_LIST_DIR}/region_signals.cpp ${CMAKE_CURRENT_LIST_DIR}/region_signals.h
  ${CMAKE_CURRENT_LIST_DIR}/tls_probe.cpp ${CMAKE_CURRENT_LIST_DIR}/tls_probe.h
  ${CMAKE_CURRENT_LIST_DIR}/cf_optimizer.cpp ${CMAKE_CURRENT_LIST_DIR}/cf_optimizer.h
  ${CMAKE_CURRENT_LIST_DIR}/gateway_parts.h
  ${CMAKE_CURRENT_LIST_DIR}/endpoint_refresh.cpp ${CMAKE_CURRENT_LIST_DIR}/endpoint_refresh.h
  ${CMAKE_CURRENT_LIST_DIR}/rescue_bundle.cpp ${CMAKE_CURRENT_LIST_DIR}/rescue_bundle.h
  ${CMAKE_CURRENT_LIST_DIR}/gateway_service.cpp ${CMAKE_CURRENT_LIST_DIR}/gateway_service.h
  ${CMAKE_CURRENT_LIST_DIR}/oss_manifest.cpp ${CMAKE_CURRENT_LIST_DIR}/oss_manifest.h
  ${CMAKE_CURRENT_LIST_DIR}/fallback_plan.cpp ${CMAKE_CURRENT_LIST_DIR}/fallback_plan.h
  ${CMAKE_CURRENT_LIST_DIR}/fallback_controller.cpp ${CMAKE_CURRENT_LIST_DIR}/fallback_controller.h
  ${CMAKE_CURRENT_LIST_DIR}/fallback_store.cpp ${CMAKE_CURRENT_LIST_DIR}/fallback_store.h
  ${CMAKE_CURRENT_LIST_DIR}/config_fetch.cpp ${CMAKE_CURRENT_LIST_DIR}/config_fetch.h
  ${CMAKE_CURRENT_LIST_DIR}/gateway_fallback.cpp ${CMAKE_CURRENT_LIST_DIR}/gateway_fallback.h
)
