# The device rules' tests: on the sample installation (its message file,
# device table and device databases).
if(BUILD_TESTING)
  add_executable(condense_rules_tests ${CMAKE_CURRENT_LIST_DIR}/tests/rules_test.cpp)
  target_link_libraries(condense_rules_tests PRIVATE kv_condense GTest::gtest_main)
  target_compile_definitions(condense_rules_tests PRIVATE KAVRIN_SAMPLE="${KAVRIN_SAMPLE_DIR}"
    DEVICES_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/tests/data/devices")
  gtest_discover_tests(condense_rules_tests TEST_PREFIX "condense.rules.")
endif()
