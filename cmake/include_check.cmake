# Refuses an include that names its header through "..": a quoted include is
# first looked for beside the including file, so "../analysis/grammar.h"
# would reach another room's header without that room's include folder.
# Every file of ROOT (or only FILES, when given) is read; on success STAMP
# (when given) is touched.
if(DEFINED FILES)
  string(REPLACE "|" ";" files "${FILES}")
else()
  file(GLOB_RECURSE files ${ROOT}/*.cpp ${ROOT}/*.h)
endif()
set(found "")
foreach(file ${files})
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.")
  foreach(line ${lines})
    string(APPEND found "\n  ${file}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "an include may not name its header through \"..\":${found}")
endif()
if(DEFINED STAMP)
  file(TOUCH ${STAMP})
endif()
