# The engine must build and link without Qt. Two checks: its link line at generate time, and its
# sources' include lines at configure time (re-run whenever the source list changes).
function(brevimo_forbid_qt target)
  foreach(src IN LISTS ARGN)
    file(STRINGS "${src}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Za-z]+|Qt[A-Za-z]*/)")
    if(hits)
      message(FATAL_ERROR "${target} must not include Qt: ${src}: ${hits}")
    endif()
  endforeach()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/src/settings/*.h ${PROJECT_SOURCE_DIR}/src/sources/*.h
    ${PROJECT_SOURCE_DIR}/src/convert/*.h ${PROJECT_SOURCE_DIR}/src/writers/*.h
    ${PROJECT_SOURCE_DIR}/src/tags/*.h ${PROJECT_SOURCE_DIR}/src/app/core/*.h)
  foreach(h IN LISTS headers)
    if(NOT h MATCHES "/ui/")
      file(STRINGS "${h}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Za-z]+|Qt[A-Za-z]*/)")
      if(hits)
        message(FATAL_ERROR "${target} must not include Qt: ${h}: ${hits}")
      endif()
    endif()
  endforeach()
  cmake_language(EVAL CODE "
    cmake_language(DEFER DIRECTORY \"${PROJECT_SOURCE_DIR}\" CALL _brevimo_check_links ${target})")
endfunction()

function(_brevimo_check_links target)
  get_target_property(libs ${target} LINK_LIBRARIES)
  get_target_property(ilibs ${target} INTERFACE_LINK_LIBRARIES)
  foreach(l IN LISTS libs ilibs)
    if(l MATCHES "Qt")
      message(FATAL_ERROR "${target} must not link Qt (found ${l})")
    endif()
  endforeach()
endfunction()
