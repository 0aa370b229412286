# Drawing a sheet of about 10000 objects into the EDIT page's pixmap (under
# $DISPLAY or an Xvfb of its own) and plotting it to a file.
velumora_benchmark(bench_drawing ${CMAKE_CURRENT_LIST_DIR}/drawing_bench.cpp
                   ${CMAKE_SOURCE_DIR}/toolkit/motif/tests/tm_test_hooks.cpp
                   LIBS tm_motif)
