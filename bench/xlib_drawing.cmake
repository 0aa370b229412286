# Drawing the sheet of bench_sheet.h in the Xlib flavour, into the EDIT
# viewport (under $DISPLAY or an Xvfb of its own); bench_drawing draws it in
# the Motif flavour.
velumora_benchmark(bench_xlib_drawing ${CMAKE_CURRENT_LIST_DIR}/xlib_drawing_bench.cpp
                   LIBS tm_interp tm_xlib tm_core)
