# The PLA reader of pla-to-tre runs.
target_sources(kv_condense PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/pla_reader.cpp)

if(BUILD_TESTING)
  add_executable(condense_pla_reader_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/pla_reader_test.cpp)
  target_link_libraries(condense_pla_reader_tests PRIVATE kv_condense GTest::gtest_main)
  target_compile_definitions(condense_pla_reader_tests PRIVATE
    SAMPLE_DIR="${KAVRIN_SAMPLE_DIR}"
    DESIGNS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data/designs"
    PLA_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/data/pla")
  gtest_discover_tests(condense_pla_reader_tests TEST_PREFIX "condense.pla_reader.")
endif()
