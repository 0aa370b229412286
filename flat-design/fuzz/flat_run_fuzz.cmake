# The fuzz target flat_run_fuzz (see flat_run_fuzz.cpp): the simulation
# engine, the translator and the headless driver that writes the seeds are
# compiled once more with the fuzzer's coverage, over the fuzzing copy of the
# flat design module.
get_target_property(flat_run_engine lusp_engine SOURCES)
list(TRANSFORM flat_run_engine PREPEND ${PROJECT_SOURCE_DIR}/logic-simulator/)
add_library(flat_run_fuzz_code STATIC ${flat_run_engine}
  ${PROJECT_SOURCE_DIR}/logic-simulator/tests/dk_driver.cpp
  ${PROJECT_SOURCE_DIR}/netlisters/gish_core.cpp
  ${PROJECT_SOURCE_DIR}/netlisters/gish_reader.cpp)
target_include_directories(flat_run_fuzz_code PUBLIC
  ${PROJECT_SOURCE_DIR}/logic-simulator
  ${PROJECT_SOURCE_DIR}/logic-simulator/engine
  ${PROJECT_SOURCE_DIR}/logic-simulator/tests
  ${PROJECT_SOURCE_DIR}/netlisters
  $<TARGET_PROPERTY:tm_nograph,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(flat_run_fuzz_code PUBLIC fuln9a_fuzz tm_nograph tm_core)
target_compile_options(flat_run_fuzz_code PRIVATE -fsanitize=fuzzer-no-link)

add_executable(flat_run_fuzz ${PROJECT_SOURCE_DIR}/flat-design/fuzz/flat_run_fuzz.cpp)
target_compile_options(flat_run_fuzz PRIVATE -fsanitize=fuzzer)
target_link_options(flat_run_fuzz PRIVATE -fsanitize=fuzzer)
target_link_libraries(flat_run_fuzz PRIVATE flat_run_fuzz_code)
set_target_properties(flat_run_fuzz PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/flat-design/fuzz)
