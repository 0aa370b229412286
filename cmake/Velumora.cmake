# velumora_test(NAME src... [LIBS lib...] [LABELS label...] [SERIAL filter])
# One GoogleTest executable, its cases registered with CTest one by one. The
# cases that SERIAL's GoogleTest filter names run alone, never beside another
# test (a case that leaves a process visible to every other test's programs).
function(velumora_test name)
  if(NOT VELUMORA_TESTS)
    return()
  endif()
  cmake_parse_arguments(VT "" "SERIAL" "LIBS;LABELS" ${ARGN})
  add_executable(${name} ${VT_UNPARSED_ARGUMENTS})
  # The shared main (tests/support/test_main.cpp) fails a run that ends
  # before its summary, whatever ended it.
  target_link_libraries(${name} PRIVATE ${VT_LIBS} testsupport testsupport_main GTest::gtest)
  # The environment goes first: a test with several labels must not lose it
  # when the label list is split on its way through test discovery (only the
  # first label survives that). UBSAN_OPTIONS comes from scripts/test.sh.
  string(REPLACE ";" "\\\\;" labels "${VT_LABELS}")
  set(filter)
  if(VT_SERIAL)
    set(filter TEST_FILTER "-${VT_SERIAL}")
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${VT_SERIAL}"
      PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
                 LABELS "${labels}" RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    ${filter}
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
               LABELS "${labels}")
endfunction()
