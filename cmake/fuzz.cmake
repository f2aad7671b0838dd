# Fuzz targets: every reader of outside input has one, a source file that
# defines LLVMFuzzerTestOneInput. In an ordinary test build each target is
# linked with a replay driver and run over its seed files as a test, so the
# seeds and every regression case found by fuzzing stay checked.
#
#   kavrin_add_fuzzer(<name> SOURCES <files> LIBS <libraries> SEEDS <dir>)
set_property(GLOBAL PROPERTY KAVRIN_FUZZERS "")
function(kavrin_add_fuzzer name)
  cmake_parse_arguments(F "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KAVRIN_FUZZERS "${name}=${F_SEEDS}")
  if(BUILD_TESTING)
    add_executable(${name}_replay ${F_SOURCES} ${PROJECT_SOURCE_DIR}/tests/tools/fuzz_replay.cpp)
    target_link_libraries(${name}_replay PRIVATE ${F_LIBS})
    add_test(NAME fuzz_replay.${name} COMMAND ${name}_replay ${F_SEEDS})
  endif()
endfunction()
