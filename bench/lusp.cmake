# The logic simulation engine side by side with Icarus Verilog (iverilog +
# vvp, which it runs itself): events per second on gate chains, gate trees and
# a shift register, and set-up time against netlist size. Run it through
# bench/lusp_vs_iverilog.sh.
if(TARGET lusp_headless)
  add_executable(bench_lusp ${CMAKE_CURRENT_LIST_DIR}/lusp_bench.cpp)
  target_link_libraries(bench_lusp PRIVATE lusp_headless)
endif()
