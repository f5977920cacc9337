# A file of the lexicon's room that reaches the analysis's header through
# "..": the compiler looks for a quoted include beside the including file
# first, so the include folders do not stop it; the build's include check
# (CHECK) must refuse it, naming the file and the line.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/src/lexicon)
file(CREATE_LINK ${SOURCE}/analysis ${WORK}/src/analysis SYMBOLIC)
set(probe ${WORK}/src/lexicon/probe.cpp)
file(WRITE ${probe} "#include \"../analysis/grammar.h\"\n")

string(REPLACE "|" ";" visible "${VISIBLE}")
set(flags -std=c++20 -fsyntax-only)
foreach(dir ${visible})
  list(APPEND flags -I${dir})
endforeach()
execute_process(COMMAND ${COMPILER} ${flags} ${probe} RESULT_VARIABLE compiled OUTPUT_QUIET
  ERROR_QUIET)
if(compiled EQUAL 0)
  message(STATUS "the compiler alone takes the relative include (the check must stop it)")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DFILES=${probe} -P ${CHECK}
  RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
if(status EQUAL 0)
  message(FATAL_ERROR "the include check let a relative include through")
endif()
if(NOT errors MATCHES "probe.cpp: #include \"../analysis/grammar.h\"")
  message(FATAL_ERROR "the include check failed without naming the include:\n${errors}")
endif()
