# The flat design file: writing and reading a design of 200,000 primitive
# instances (400,000 pins, 200,000 nets).
velumora_benchmark(bench_flat ${CMAKE_CURRENT_LIST_DIR}/flat_bench.cpp LIBS fuln9a)
