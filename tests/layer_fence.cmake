# Compiles a file that includes HEADER, first with the include folders in
# VISIBLE (a layer's own and lower ones, separated by "|"), where it must
# fail because the header is not found, then with ABOVE added, where it must
# compile.
string(REPLACE "|" ";" visible "${VISIBLE}")
set(flags -std=c++20 -fsyntax-only)
foreach(dir ${visible})
  list(APPEND flags -I${dir})
endforeach()
file(MAKE_DIRECTORY ${WORK})
set(probe ${WORK}/probe.cpp)
file(WRITE ${probe} "#include \"${HEADER}\"\n")

execute_process(COMMAND ${COMPILER} ${flags} ${probe}
  RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
if(status EQUAL 0)
  message(FATAL_ERROR "${HEADER} is reachable from below its layer")
endif()
if(NOT errors MATCHES "No such file")
  message(FATAL_ERROR "the probe of ${HEADER} failed otherwise:\n${errors}")
endif()

execute_process(COMMAND ${COMPILER} ${flags} -I${ABOVE} ${probe}
  RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${HEADER} does not compile with its own layer:\n${errors}")
endif()
