# Hierarchy expansion: RUN over a 3-level hierarchy of primitive instances.
velumora_benchmark(bench_expand ${CMAKE_CURRENT_LIST_DIR}/expand_bench.cpp LIBS fu_expand fu_sheetcheck tm_nograph)
target_include_directories(bench_expand PRIVATE ${PROJECT_SOURCE_DIR}/expand-editor/tests)
