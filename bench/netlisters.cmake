# The SPICE3 netlister on a generated hierarchy of 1,000 to 10,000 instances.
velumora_benchmark(bench_netlisters ${CMAKE_CURRENT_LIST_DIR}/netlisters_bench.cpp
  LIBS nl_testdesign)
target_compile_definitions(bench_netlisters PRIVATE PEVRANK_PATH="$<TARGET_FILE:pevrank>")
add_dependencies(bench_netlisters pevrank)
