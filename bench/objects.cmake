# The design database in memory: building a sheet-like tree, selecting,
# deleting, undoing and redoing.
velumora_benchmark(bench_objects ${CMAKE_CURRENT_LIST_DIR}/objects_bench.cpp LIBS tm_core)
