# Run in the folder of the generated sources of harvit1 (cmake -P): adds the
# ground-row matrix elements, one per signal, that harvit1 keeps although it
# has no branch to the ground.  The generator writes them only for a module
# with a voltage branch or a branch to the ground, so they are added here,
# in the generator's own forms: the pointers after the signal pairs in the
# instance record, and their allocation before the signal pairs in set-up.
set(signals C B E S EP BP CP)
set(lc_signals c b e s ep bp cp)

function(insert_after file anchor text)
  file(READ ${file} body)
  string(FIND "${body}" "${anchor}" at)
  if(at LESS 0)
    message(FATAL_ERROR "harvit1groundrow: '${anchor}' not found in ${file}")
  endif()
  string(FIND "${body}" "HARVIT1INgndCptr" done)
  if(done GREATER_EQUAL 0)
    return()  # already there
  endif()
  string(REPLACE "${anchor}" "${anchor}${text}" body "${body}")
  file(WRITE ${file} "${body}")
endfunction()

set(fields "")
set(allocs "")
foreach(i RANGE 6)
  list(GET signals ${i} S)
  list(GET lc_signals ${i} s)
  if(i EQUAL 0)
    string(APPEND fields "    double *HARVIT1INgnd${S}ptr;  /* gnd */\n")
  else()
    string(APPEND fields "    double *HARVIT1INgnd${S}ptr;\n")
  endif()
  string(APPEND allocs "            TSTALLOCN(HARVIT1INgnd${S}ptr , 0, (here->HARVIT1IN${s}Node))\n")
endforeach()

insert_after(harvit1def.h "    double *HARVIT1INcpCPptr;\n" "${fields}")
insert_after(harvit1set.c "            /* define  the pointer to SPARSE MATRIX  */\n" "${allocs}")
