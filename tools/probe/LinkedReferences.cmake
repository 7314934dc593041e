# cmake -DNM=nm -DPROGRAM=FILE -P LinkedReferences.cmake: fails, and removes
# FILE so that the next build links it again, when FILE has an undefined
# symbol that its dynamic symbol table lacks. A link that ignores undefined
# symbols of the objects (the camera probe's, in the host import model)
# keeps a name that a library of the process may give (ia_ioctrl_v2) in that
# table, for the loader to bind at start; a name that nothing of the link
# defines or leaves undefined it drops from the table, with an empty PLT
# entry, so the loader never sees it and a call runs on into the next entry:
# another function, with the wrong arguments.
foreach(variable NM PROGRAM)
  if(NOT ${variable})
    message(FATAL_ERROR "LinkedReferences.cmake needs -D${variable}=...")
  endif()
endforeach()

# The names of FILE's undefined symbols (U) in its symbol table, or with
# "-D" in its dynamic one, without their version.
function(undefined_names output)
  execute_process(COMMAND ${NM} ${ARGN} --undefined-only ${PROGRAM}
    OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} ${ARGN} --undefined-only ${PROGRAM} failed")
  endif()
  string(REGEX MATCHALL "U [^@\n]+" names "${listing}")
  list(TRANSFORM names REPLACE "^U " "")
  set(${output} ${names} PARENT_SCOPE)
endfunction()

undefined_names(all)
undefined_names(dynamic -D)
if(dynamic)
  list(REMOVE_ITEM all ${dynamic})
endif()
if(all)
  file(REMOVE ${PROGRAM})
  list(JOIN all "\n  " names)
  message(FATAL_ERROR "${PROGRAM} refers to symbols that nothing it is linked with defines "
    "(a source missing from its archives?):\n  ${names}")
endif()
