# Run in the folder of a plug-in's generated sources (cmake -P): scales the
# contributions of its voltage branches by the instance's area and adds
# them up, as those of its current branches.  The generator writes a
# voltage contribution V(p,n) <+ e as an assignment of -e to the branch
# record, unscaled; the device holds V(p) - V(n) = area x e, so each such
# assignment of the value, a derivative, the charge or a charge derivative
# ("V_p_n.D_a = -(2) ; ") becomes an accumulation of itself times the area
# ("V_p_n.D_a += (-(2))*(here->MINarea) ; ").
get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
string(REGEX REPLACE "-generated$" "" name "${folder}")
string(TOUPPER "${name}" M)
set(file ${name}eq.c)
file(READ ${file} body)
string(REGEX REPLACE "(V_[A-Za-z0-9_]+\\.(val|D_[A-Za-z0-9_]+|Qval|QD_[A-Za-z0-9_]+)) = ([^\n]*) ; \n"
                     "\\1 += (\\3)*(here->${M}INarea) ; \n" scaled "${body}")
if(scaled STREQUAL body)
  message(FATAL_ERROR "voltagebranchesarea: no voltage contribution in ${file}")
endif()
file(WRITE ${file} "${scaled}")
