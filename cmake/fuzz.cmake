# Fuzz targets: every reader of outside input has one, a source file that
# defines LLVMFuzzerTestOneInput.
#
#   kavrin_add_fuzzer(<name> SOURCES <files> LIBS <libraries> SEEDS <dir>
#                     [DEFINITIONS <compile definitions>])
#
# In an ordinary test build each target is linked with a replay driver and
# run over its seed files as a test (fuzz_replay.<name>), so the seeds and
# every regression case found by fuzzing stay checked.
#
# With -DKAVRIN_FUZZ=ON under clang (CC=clang CXX=clang++) the whole tree is
# built with AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's
# coverage instrumentation (-fsanitize=fuzzer-no-link), and each call makes
# a libFuzzer program fuzz/<name>_fuzz (-fsanitize=fuzzer). The target
# fuzz_all builds them all and nothing else; fuzzers.txt in the build
# folder lists name, program and seed folder, one target a line, for
# scripts/fuzz.sh. Under another compiler the option only says that the
# fuzz programs are skipped.
option(KAVRIN_FUZZ "Build the fuzz targets as libFuzzer programs (clang only)" OFF)
set(KAVRIN_FUZZ_ACTIVE OFF)
if(KAVRIN_FUZZ)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(KAVRIN_FUZZ_ACTIVE ON)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    add_custom_target(fuzz_all)
  else()
    message(STATUS "fuzz targets skipped: KAVRIN_FUZZ needs clang (CC=clang CXX=clang++), "
                   "this build uses ${CMAKE_CXX_COMPILER_ID}")
  endif()
endif()

set_property(GLOBAL PROPERTY KAVRIN_FUZZERS "")
function(kavrin_add_fuzzer name)
  cmake_parse_arguments(F "" "SEEDS" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KAVRIN_FUZZERS "${name}=${F_SEEDS}")
  if(KAVRIN_FUZZ_ACTIVE)
    add_executable(${name}_fuzz ${F_SOURCES})
    target_link_libraries(${name}_fuzz PRIVATE ${F_LIBS})
    target_compile_definitions(${name}_fuzz PRIVATE ${F_DEFINITIONS})
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name}_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(fuzz_all ${name}_fuzz)
    set_property(GLOBAL APPEND PROPERTY KAVRIN_FUZZ_LIST
                 "${name}\t${CMAKE_BINARY_DIR}/fuzz/${name}_fuzz\t${F_SEEDS}")
  elseif(BUILD_TESTING)
    add_executable(${name}_replay ${F_SOURCES} ${PROJECT_SOURCE_DIR}/tests/tools/fuzz_replay.cpp)
    target_link_libraries(${name}_replay PRIVATE ${F_LIBS})
    target_compile_definitions(${name}_replay PRIVATE ${F_DEFINITIONS})
    add_test(NAME fuzz_replay.${name} COMMAND ${name}_replay ${F_SEEDS})
  endif()
endfunction()

# The list of libFuzzer programs, written once every folder has added its
# targets.
function(kavrin_write_fuzz_list)
  get_property(list GLOBAL PROPERTY KAVRIN_FUZZ_LIST)
  set(text "")
  foreach(line IN LISTS list)
    string(APPEND text "${line}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/fuzzers.txt "${text}")
endfunction()
if(KAVRIN_FUZZ_ACTIVE)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kavrin_write_fuzz_list)
endif()
