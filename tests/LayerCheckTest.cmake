# cmake -DSRC=... -DWORK=... -DCHECK=... -P LayerCheckTest.cmake
# The real tree passes; each planted fault alone makes the check fail.
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${SRC} -DSTAMP=${WORK}/stamp -P ${CHECK}
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the source tree itself fails the layer check")
endif()
set(plants
  "sources/AudioSource.h|#include \"convert/Driver.h\""
  "base/PathUtils.h|#include \"settings/Settings.h\""
  "platform/bass/Bass.h|#include \"sources/AudioSource.h\""
  "tags/TagRecord.h|#include <QString>"
  "convert/Driver.h|#include \"cli/Cli.h\""
  "cli/Cli.h|#include \"app/MainWindow.h\""
  "app/AboutDlg.h|#include \"cli/Cli.h\"")
foreach(plant IN LISTS plants)
  string(REPLACE "|" ";" parts "${plant}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  file(REMOVE_RECURSE ${WORK}/src)
  file(COPY ${SRC}/ DESTINATION ${WORK}/src)
  file(APPEND ${WORK}/src/${file} "\n${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${WORK}/src -DSTAMP=${WORK}/stamp -P ${CHECK}
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    message(FATAL_ERROR "the layer check let through ${line} in ${file}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK}/src)
