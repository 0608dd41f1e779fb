# Client reports: the outbox of step and crash records with its store and
# sender, the subscription funnel, and the connect terminal classification.
target_sources(pelko_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/analytics_store.cpp ${CMAKE_CURRENT_LIST_DIR}/analytics_store.h
  ${CMAKE_CURRENT_LIST_DIR}/client_report_outbox.cpp ${CMAKE_CURRENT_LIST_DIR}/client_report_outbox.h
  ${CMAKE_CURRENT_LIST_DIR}/client_report_records.cpp ${CMAKE_CURRENT_LIST_DIR}/client_report_records.h
  ${CMAKE_CURRENT_LIST_DIR}/gateway_report_sender.cpp ${CMAKE_CURRENT_LIST_DIR}/gateway_report_sender.h
  ${CMAKE_CURRENT_LIST_DIR}/gw_crc32.cpp ${CMAKE_CURRENT_LIST_DIR}/gw_crc32.h
  ${CMAKE_CURRENT_LIST_DIR}/report_chain.cpp ${CMAKE_CURRENT_LIST_DIR}/report_chain.h
)
target_sources(pelko_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/count_clash_proxies.cpp ${CMAKE_CURRENT_LIST_DIR}/count_clash_proxies.h
  ${CMAKE_CURRENT_LIST_DIR}/subscription_funnel.cpp ${CMAKE_CURRENT_LIST_DIR}/subscription_funnel.h
  ${CMAKE_CURRENT_LIST_DIR}/connect_terminal.cpp ${CMAKE_CURRENT_LIST_DIR}/connect_terminal.h
  ${CMAKE_CURRENT_LIST_DIR}/connect_outcome.cpp ${CMAKE_CURRENT_LIST_DIR}/connect_outcome.h
  ${CMAKE_CURRENT_LIST_DIR}/connect_funnel.cpp ${CMAKE_CURRENT_LIST_DIR}/connect_funnel.h
)
