# Gateway operations, sealed subscription, region check and connection repair,
# against the stand-in gateway on loopback.
add_library(antiblock_ops_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/ops_fixture.cpp ${CMAKE_CURRENT_LIST_DIR}/ops_fixture.h)
target_link_libraries(antiblock_ops_fixture PUBLIC antiblock_standin_fixture GTest::gtest PRIVATE pelko_cfg pelko_qt_cfg)
# Tests of other folders include it as "antiblock/ops_fixture.h".
target_include_directories(antiblock_ops_fixture PUBLIC "${PROJECT_SOURCE_DIR}/tests/client")

pelko_add_test(antiblock_operations_test LABEL integration QT
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/operations_test.cpp
  LIBS antiblock_ops_fixture)

pelko_add_test(antiblock_subscription_test LABEL integration QT
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/subscription_test.cpp
  LIBS antiblock_ops_fixture)

pelko_add_test(antiblock_region_check_test LABEL integration QT
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/region_check_test.cpp
  LIBS antiblock_ops_fixture)

pelko_add_test(antiblock_connection_repair_test LABEL unit QT
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/connection_repair_test.cpp
  LIBS pelko_core)

pelko_add_test(antiblock_repair_gateway_test LABEL integration QT
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/connection_repair_gateway_test.cpp
  LIBS antiblock_resilience_fixture antiblock_standin_fixture)
