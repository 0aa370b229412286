# Property values of sheet objects: a module of its own, linked by the expand
# editor, the logic simulator and the netlisters.
add_library(fu_sheetprops STATIC ${CMAKE_CURRENT_LIST_DIR}/fu_sheetprops.cpp)
target_include_directories(fu_sheetprops PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(fu_sheetprops PUBLIC tm_core)

velumora_test(fu_sheetprops_test ${CMAKE_CURRENT_LIST_DIR}/tests/fu_sheetprops_test.cpp
  LIBS fu_sheetprops nl_testdesign LABELS expand)
