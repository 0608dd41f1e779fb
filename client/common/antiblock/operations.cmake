# Gateway operations, the sealed subscription, the region access check and
# connection repair, with the neighbouring services they call.
target_sources(pelko_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/gateway_neighbours.cpp ${CMAKE_CURRENT_LIST_DIR}/gateway_neighbours.h
  ${CMAKE_CURRENT_LIST_DIR}/subscription_funnel_sink.h
  ${CMAKE_CURRENT_LIST_DIR}/gateway_ops.cpp ${CMAKE_CURRENT_LIST_DIR}/gateway_subscription.cpp
  ${CMAKE_CURRENT_LIST_DIR}/region_check.cpp ${CMAKE_CURRENT_LIST_DIR}/guest_mode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connection_repair.cpp ${CMAKE_CURRENT_LIST_DIR}/connection_repair.h
  ${CMAKE_CURRENT_LIST_DIR}/repair_actions.cpp
)
