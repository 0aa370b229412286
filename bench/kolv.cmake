# The sheet editor: start to BYE of an empty sheet, and dispatch of 10000
# cursor moves from a command file, each a whole run of the built kolv under
# an X server.
velumora_benchmark(bench_kolv ${CMAKE_CURRENT_LIST_DIR}/kolv_bench.cpp)
add_dependencies(bench_kolv kolv)
target_compile_definitions(bench_kolv PRIVATE KV_PROGRAM="$<TARGET_FILE:kolv>")
