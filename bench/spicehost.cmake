# The SPICE3 host against ngspice on R-diode ladders, and the compile chain:
# how its time splits (first pass, preprocessor, second pass, C compile).
velumora_benchmark(bench_spicehost ${CMAKE_CURRENT_LIST_DIR}/spicehost_bench.cpp)
add_dependencies(bench_spicehost spicehost diode zeltpp zelt4th)
target_compile_definitions(bench_spicehost PRIVATE
  SPICEHOST_PROGRAM="$<TARGET_FILE:spicehost>"
  DIODE_PLUGIN="$<TARGET_FILE:diode>"
  ZELTPP_PROGRAM="$<TARGET_FILE:zeltpp>"
  ZELT4TH_DIR="$<TARGET_FILE_DIR:zelt4th>"
  BJT_VA="${PROJECT_SOURCE_DIR}/verilog-a-compiler/examples/bjt.va"
  HOST_INCLUDE="${PROJECT_SOURCE_DIR}/device-models/host/include")
