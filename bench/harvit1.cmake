# The Gummel-Poon plug-in harvit1 in our host against ngspice's built-in
# transistor: device evaluations per second on a ladder of 100 and 1000
# resistor-coupled inverters.
velumora_benchmark(bench_harvit1 ${CMAKE_CURRENT_LIST_DIR}/harvit1_bench.cpp LIBS spice3host)
add_dependencies(bench_harvit1 harvit1)
target_compile_definitions(bench_harvit1 PRIVATE HARVIT1_PLUGIN="$<TARGET_FILE:harvit1>")
