# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DSRC=... -DWORK=... -DCHECK=... -P LayerCheckTest.cmake
# The real tree passes; in a copy of it, the check reports each planted fault by file and line.
file(REMOVE_RECURSE ${WORK}/src)
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${SRC} -DSTAMP=${WORK}/stamp -P ${CHECK}
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the source tree itself fails the layer check:\n${err}")
endif()
file(COPY ${SRC}/ DESTINATION ${WORK}/src)
set(plants
  # upward in the engine's order, and the exception kept to platform/store -> settings
  "sources/AudioSource.h|#include \"convert/driver/Driver.h\""
  "base/PathUtils.h|#include \"settings/Settings.h\""
  "platform/bass/Bass.h|#include \"sources/AudioSource.h\""
  "platform/bass/Bass.h|#include \"settings/Settings.h\""
  # the Qt-side layers serve the front ends only; the platform sub-folders are independent
  "sources/AudioSource.h|#include \"platform/store/QtSettingsStore.h\""
  "convert/driver/Driver.h|#include \"platform/shell/DesktopPaths.h\""
  "platform/bass/Bass.h|#include \"platform/store/QtSettingsStore.h\""
  "platform/gsm/GsmDecoder.h|#include \"platform/wmrt/WmaRuntime.h\""
  # the front ends
  "convert/driver/Driver.h|#include \"cli/Cli.h\""
  "cli/Cli.h|#include \"app/MainWindow.h\""
  "app/AboutDlg.h|#include \"cli/Cli.h\""
  "widgets/Skin.h|#include \"convert/driver/Driver.h\""
  "widgets/Skin.h|#include \"base/PathUtils.h\""
  "tools/MakeSamples.cpp|#include \"app/MainWindow.h\""
  "app/AboutDlg.h|#include \"tools/MakeSamples.cpp\""
  "extra/Thing.h|#include \"base/PathUtils.h\""
  # the same file reached by another spelling
  "sources/AudioSource.h|#include \"../convert/driver/Driver.h\""
  "sources/AudioSource.h|#include \"sources/../convert/driver/Driver.h\""
  "sources/AudioSource.h|#  include <convert/driver/Driver.h>"
  "sources/AudioSource.h|#include \"./../convert//driver/Driver.h\""
  "sources/AudioSource.h|#include \"${WORK}/src/convert/driver/Driver.h\""
  "sources/AudioSource.h|#include \"${SRC}/convert/driver/Driver.h\""
  "base/PathUtils.h|#include \"Imports.h\""
  # convert/'s rooms: upward, and a room the order does not know
  "convert/pcm/PcmConverter.h|#include \"convert/routines/Routine.h\""
  "convert/routines/Routine.h|#include \"convert/driver/FileEntry.h\""
  "convert/Shell.h|#include \"convert/pcm/PcmConverter.h\""
  "convert/extra/New.h|#include \"convert/Shell.h\""
  # C and assembly sources
  "platform/imports/Imports.c|#include \"sources/AudioSource.h\""
  "platform/imports/ImportEnter.S|#include \"convert/driver/Driver.h\""
  # Qt in the engine, however spelt
  "tags/TagFill.h|#include <QString>"
  "tags/TagFill.h|#include <qstring.h>"
  "tags/TagFill.h|#include <QtCore/qobject.h>"
  "tags/TagFill.h|#include \"QString\"")
# Every plant goes in at once: each is judged on its own line, so each must be reported with
# its file and line.
set(expected "")
foreach(plant IN LISTS plants)
  string(REPLACE "|" ";" parts "${plant}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  set(path ${WORK}/src/${file})
  set(before "")
  if(EXISTS ${path})
    file(READ ${path} before)
  endif()
  string(REGEX MATCHALL "\n" breaks "${before}")
  list(LENGTH breaks n)
  math(EXPR n "${n} + 2")
  file(APPEND ${path} "\n${line}\n")
  list(APPEND expected "${WORK}/src/${file}:${n}: ${line}: ")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${WORK}/src -DSTAMP=${WORK}/stamp -P ${CHECK}
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "the layer check let every plant through")
endif()
set(missed "")
foreach(plant IN LISTS expected)
  string(FIND "\n${err}" "\n${plant}" at)
  if(at LESS 0)
    string(APPEND missed "\n  ${plant}")
  endif()
endforeach()
if(missed)
  message(FATAL_ERROR "the layer check did not report:${missed}\nit said:\n${err}")
endif()
file(REMOVE_RECURSE ${WORK}/src)
