# The layer check of the toolkit: a source or header of a layer folder includes
# only headers of its own layer and of the layers below it, never another
# layer's internal header (*_internal.h), and never a program header (the
# chief header tm_mod0.h, tm_shell.h, tm_motif.h, tm_xlib.h), which gather the
# layers for programs. The two user-interface flavours, motif/ and the Xlib
# flavour (XLIB_ROOT, toolkit-xlib/ beside the toolkit), stand side by side on
# the shell: neither includes the other. Fails with one line for each include
# that breaks the order.
#
#   cmake -DROOT=<toolkit folder> [-DXLIB_ROOT=<Xlib flavour folder>] -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not given")
endif()

set(layers base db files sheet plot draw shell motif)
set(program_headers tm_mod0.h tm_shell.h tm_motif.h tm_xlib.h)
foreach(layer IN LISTS layers)
  set(dir_of_${layer} ${ROOT}/${layer})
endforeach()
if(XLIB_ROOT)
  list(APPEND layers xlib)
  set(dir_of_xlib ${XLIB_ROOT})
endif()

# Where each header lives: its layer's rank (the flavours share one rank).
set(rank 0)
foreach(layer IN LISTS layers)
  if(layer STREQUAL "xlib")
    math(EXPR rank "${rank} - 1")
  endif()
  file(GLOB headers RELATIVE ${dir_of_${layer}} ${dir_of_${layer}}/*.h)
  foreach(h IN LISTS headers)
    set(rank_of_${h} ${rank})
    set(layer_of_${h} ${layer})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

set(faults "")
set(rank 0)
foreach(layer IN LISTS layers)
  if(layer STREQUAL "xlib")
    math(EXPR rank "${rank} - 1")
  endif()
  file(GLOB sources ${dir_of_${layer}}/*.h ${dir_of_${layer}}/*.cpp)
  foreach(src IN LISTS sources)
    get_filename_component(name ${src} NAME)
    if(name IN_LIST program_headers)
      continue()
    endif()
    file(STRINGS ${src} includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" h "${line}")
      if(h IN_LIST program_headers)
        list(APPEND faults "${layer}/${name} includes the program header ${h}")
      elseif(DEFINED rank_of_${h})
        if(rank_of_${h} GREATER rank)
          list(APPEND faults "${layer}/${name} includes ${h} of the higher layer ${layer_of_${h}}")
        elseif(rank_of_${h} EQUAL rank AND NOT layer_of_${h} STREQUAL layer)
          list(APPEND faults "${layer}/${name} includes ${h} of the other flavour ${layer_of_${h}}")
        elseif(h MATCHES "_internal\\.h$" AND NOT layer_of_${h} STREQUAL layer)
          list(APPEND faults "${layer}/${name} includes ${h}, internal to ${layer_of_${h}}")
        endif()
      endif()
    endforeach()
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "layer order broken:\n${text}")
endif()
message(STATUS "layer order kept")
