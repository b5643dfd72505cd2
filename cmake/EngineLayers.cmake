# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The engine's layering, checked on every build:
# - every engine library is free of Qt on its link line (checked when the project is generated);
# - cmake/CheckLayers.cmake reads every include line of src/ before anything compiles, and fails
#   the build on an include that breaks the layering (the rules are at its top).
set_property(GLOBAL PROPERTY BREVIMO_ENGINE_TARGETS "")

function(brevimo_engine_target target)
  set_property(GLOBAL APPEND PROPERTY BREVIMO_ENGINE_TARGETS ${target})
endfunction()

function(_brevimo_check_engine_links)
  get_property(targets GLOBAL PROPERTY BREVIMO_ENGINE_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(libs ${target} LINK_LIBRARIES)
    get_target_property(ilibs ${target} INTERFACE_LINK_LIBRARIES)
    foreach(l IN LISTS libs ilibs)
      if(l MATCHES "Qt")
        message(FATAL_ERROR "${target} is part of the engine and must not link Qt (found ${l})")
      endif()
    endforeach()
  endforeach()
endfunction()

function(brevimo_check_layers)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.h
    ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h.in ${PROJECT_SOURCE_DIR}/src/*.c
    ${PROJECT_SOURCE_DIR}/src/*.S)
  set(stamp ${PROJECT_BINARY_DIR}/layers.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSRC=${PROJECT_SOURCE_DIR}/src -DSTAMP=${stamp}
      -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking the include layering of src/")
  add_custom_target(brevimo-layer-check DEPENDS ${stamp})
  add_dependencies(brevimo-base brevimo-layer-check)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _brevimo_check_engine_links)
endfunction()
