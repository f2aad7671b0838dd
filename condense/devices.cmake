# Device families, their capability answers and the device databases
# VEXAPDF.PDF, KVLEXMIN.PDF and TVQPDF.PDF.
target_sources(kv_condense PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/devices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capdb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tvqdb.cpp)
target_link_libraries(kv_condense PUBLIC kv_devdb)

if(BUILD_TESTING)
  file(GLOB condense_devices_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/devices_*.cpp)
  add_executable(condense_devices_tests ${condense_devices_test_sources})
  target_link_libraries(condense_devices_tests PRIVATE kv_condense GTest::gtest_main)
  target_compile_definitions(condense_devices_tests PRIVATE
    DEVICES_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/tests/data/devices"
    KAVRIN_SAMPLE="${KAVRIN_SAMPLE_DIR}")
  gtest_discover_tests(condense_devices_tests TEST_PREFIX "condense.devices.")
endif()
