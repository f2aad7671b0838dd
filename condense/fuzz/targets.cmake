# Fuzz targets of every reader of outside input that condense has, seeded
# from the project's own fixtures; each seed folder also keeps the
# regression cases that fuzzing found.
add_library(kv_fuzz_support STATIC ${CMAKE_CURRENT_LIST_DIR}/fuzz_support.cpp)
target_link_libraries(kv_fuzz_support PUBLIC kv_common)
target_include_directories(kv_fuzz_support PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_definitions(kv_fuzz_support PRIVATE KAVRIN_SAMPLE_DIR="${KAVRIN_SAMPLE_DIR}")

set(_seeds ${CMAKE_CURRENT_LIST_DIR}/seeds)
kavrin_add_fuzzer(ptree_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/ptree_reader_fuzz.cpp
  LIBS kv_fuzz_support kv_tredump SEEDS ${_seeds}/ptree_reader)
kavrin_add_fuzzer(pla_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/pla_reader_fuzz.cpp
  LIBS kv_fuzz_support kv_condense SEEDS ${_seeds}/pla_reader)
kavrin_add_fuzzer(pdf_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/pdf_reader_fuzz.cpp
  LIBS kv_fuzz_support kv_devdb SEEDS ${_seeds}/pdf_reader)
kavrin_add_fuzzer(capdb SOURCES ${CMAKE_CURRENT_LIST_DIR}/capdb_fuzz.cpp
  LIBS kv_fuzz_support kv_condense SEEDS ${_seeds}/capdb)
kavrin_add_fuzzer(tvqdb SOURCES ${CMAKE_CURRENT_LIST_DIR}/tvqdb_fuzz.cpp
  LIBS kv_fuzz_support kv_condense SEEDS ${_seeds}/tvqdb)
kavrin_add_fuzzer(msgfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/msgfile_fuzz.cpp
  LIBS kv_fuzz_support kv_common SEEDS ${_seeds}/msgfile)
kavrin_add_fuzzer(devtab SOURCES ${CMAKE_CURRENT_LIST_DIR}/devtab_fuzz.cpp
  LIBS kv_fuzz_support kv_common SEEDS ${_seeds}/devtab)
