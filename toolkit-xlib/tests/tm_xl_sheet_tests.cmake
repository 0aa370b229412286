# The object drawing, pictures, views, ghost and steps of the Xlib flavour:
# an example sheet drawn into the sheet editor's viewports under Xvfb, checked
# against reviewed checksums of the viewports' pixels and by the values the
# test program prints.
find_package(PNG REQUIRED)
add_executable(tm_xl_sheet_testprog ${CMAKE_CURRENT_LIST_DIR}/tm_xl_sheet_testprog.cpp)
target_include_directories(tm_xl_sheet_testprog PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../../toolkit/motif/tests)
target_link_libraries(tm_xl_sheet_testprog PRIVATE tm_xlib_sheet testsupport_design PNG::PNG)

velumora_test(tm_xl_sheet_test ${CMAKE_CURRENT_LIST_DIR}/tm_xl_sheet_test.cpp LABELS toolkit xlib)
add_dependencies(tm_xl_sheet_test tm_xl_sheet_testprog)
target_compile_definitions(tm_xl_sheet_test PRIVATE
  TM_XL_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden"
  TM_XL_EXAMPLE_SHEET="${PROJECT_SOURCE_DIR}/examples/netlist/amp"
  TM_XL_SYMBOL_DIR="${PROJECT_SOURCE_DIR}/sheet-editor/tests/fixtures/and2")

# The example gate-level sheet (drawn by brim and kolv from the example's
# scripts) drawn by both flavours at one view and compared pixel for pixel.
velumora_test(tm_xl_compare_test ${CMAKE_CURRENT_LIST_DIR}/tm_xl_compare_test.cpp LIBS PNG::PNG
              LABELS toolkit xlib)
add_dependencies(tm_xl_compare_test tm_xl_sheet_testprog tm_draw_testprog brim kolv pevrank)
target_include_directories(tm_xl_compare_test PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../../toolkit/motif/tests)
target_compile_definitions(tm_xl_compare_test PRIVATE
  TM_XL_EXAMPLE_FLOW="${PROJECT_SOURCE_DIR}/examples/flow/hier")
