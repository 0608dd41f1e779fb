# Gateway resilience: region signals, CDN address pick, rescue bundles,
# start-up and endpoint refresh, fallback tiers and the emergency manifest.
pelko_add_test(antiblock_region_signals_test LABEL unit QT
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/region_signals_test.cpp
  LIBS pelko_core)

# Loopback TLS listeners with a test CA, for the probes of the address pick
# and the fallback tiers and for HTTPS files.
add_library(antiblock_tls_listeners STATIC ${CMAKE_CURRENT_LIST_DIR}/tls_listeners.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tls_listeners.h
  ${PROJECT_SOURCE_DIR}/testing/gateway/test_ca.cpp)
target_include_directories(antiblock_tls_listeners PUBLIC ${CMAKE_CURRENT_LIST_DIR}
  PRIVATE ${PROJECT_SOURCE_DIR}/testing/gateway)
target_link_libraries(antiblock_tls_listeners PUBLIC pelko_qt_cfg Qt6::Network OpenSSL::SSL OpenSSL::Crypto)

pelko_add_test(antiblock_cf_optimizer_test LABEL integration QT
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cf_optimizer_test.cpp
  LIBS pelko_core antiblock_tls_listeners)

add_library(antiblock_resilience_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/resilience_fixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resilience_fixture.h)
target_link_libraries(antiblock_resilience_fixture PUBLIC pelko_core pelko_testsupport pelko_testsupport_qt
  OpenSSL::Crypto)

pelko_add_test(antiblock_rescue_test LABEL integration QT
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rescue_bundle_test.cpp
  LIBS antiblock_resilience_fixture antiblock_standin_fixture)

pelko_add_test(antiblock_startup_test LABEL integration QT
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gateway_startup_test.cpp
  LIBS antiblock_resilience_fixture antiblock_standin_fixture)

pelko_add_test(antiblock_fallback_plan_test LABEL unit QT
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fallback_plan_test.cpp
  LIBS pelko_core)

pelko_add_test(antiblock_fallback_tiers_test LABEL integration QT
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fallback_tiers_test.cpp
  LIBS antiblock_resilience_fixture antiblock_standin_fixture)
