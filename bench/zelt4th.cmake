# The second pass of the Verilog-A compiler on a long sum (2,500 to 10,000
# terms) and a deep nest of calls (250 to 1,000 levels): CPU time, peak
# memory and output size of each run of zelt4th.
velumora_benchmark(bench_zelt4th ${CMAKE_CURRENT_LIST_DIR}/zelt4th_bench.cpp)
add_dependencies(bench_zelt4th zeltpp zelt4th)
target_compile_definitions(bench_zelt4th PRIVATE ZELTPP_PROGRAM="$<TARGET_FILE:zeltpp>"
                                                 ZELT4TH_PROGRAM="$<TARGET_FILE:zelt4th>")
