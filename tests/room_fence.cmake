# Compiles a file that includes HEADER, first with the include folders in
# VISIBLE (a room's own and those of the rooms it may use, separated by
# "|"), where it must fail because the header is not found, then with the
# folders of the header's own room, OWNER, where it must compile.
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
  message(FATAL_ERROR "${HEADER} is reachable from a room that may not use it")
endif()
if(NOT errors MATCHES "No such file")
  message(FATAL_ERROR "the probe of ${HEADER} failed otherwise:\n${errors}")
endif()

string(REPLACE "|" ";" owner "${OWNER}")
set(owner_flags -std=c++20 -fsyntax-only)
foreach(dir ${owner})
  list(APPEND owner_flags -I${dir})
endforeach()
execute_process(COMMAND ${COMPILER} ${owner_flags} ${probe}
  RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${HEADER} does not compile with its own room:\n${errors}")
endif()
