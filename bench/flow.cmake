# The designer's flow on a generated design 1, 10 and 100 times the bundled
# example: flow_gen writes the design, bench/flow_bench.sh times each step.
if(TARGET nl_testdesign)
  add_executable(flow_gen ${CMAKE_CURRENT_LIST_DIR}/flow_gen.cpp)
  target_link_libraries(flow_gen PRIVATE nl_testdesign)
endif()
