# The HICUM level-2 equations ormaskeq (plug-in libormask) in our host against
# ngspice's hicum2: device evaluations per second on a ladder of 100 and 1000
# resistor-coupled inverters.
velumora_benchmark(bench_ormaskeq ${CMAKE_CURRENT_LIST_DIR}/ormaskeq_bench.cpp LIBS spice3host)
add_dependencies(bench_ormaskeq ormask)
target_compile_definitions(bench_ormaskeq PRIVATE ORMASK_PLUGIN="$<TARGET_FILE:ormask>")
