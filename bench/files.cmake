# Design database files: saving and re-opening a design of up to 30000
# objects, and decoding its data file from memory.
velumora_benchmark(bench_files ${CMAKE_CURRENT_LIST_DIR}/files_bench.cpp LIBS tm_core)
