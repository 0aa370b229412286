# The software clipping of the Xlib flavour: lines cut to a viewport and the
# whole-object tests of circles, filled rectangles and arcs (no display).
velumora_benchmark(bench_xlib_clipping ${CMAKE_CURRENT_LIST_DIR}/xlib_clipping_bench.cpp
                   LIBS tm_interp tm_xlib tm_core)
