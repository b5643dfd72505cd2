# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package (make package): CPack's DEB generator over the install rules, with the
# library dependencies worked out by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brevimo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Zornath)
set(CPACK_PACKAGE_CONTACT "${BREVIMO_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# No Homepage field unless the build has a home page.
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${BREVIMO_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries loaded on first use (src/platform/imports) are not among the programs' needed
# libraries, so dpkg-shlibdeps does not see them: their packages are named here (a package
# named after the library's soname carries the ABI the program was built against).
get_property(imported GLOBAL PROPERTY BREVIMO_IMPORTED_LIBRARIES)
find_program(DPKG_QUERY dpkg-query)
set(imported_packages "")
foreach(library IN LISTS imported)
  file(REAL_PATH ${library} real)
  set(owner "")
  if(DPKG_QUERY)
    execute_process(COMMAND ${DPKG_QUERY} -S ${real} OUTPUT_VARIABLE owner ERROR_QUIET)
  endif()
  if(DPKG_QUERY AND owner MATCHES "^([^:, ]+)")
    list(APPEND imported_packages ${CMAKE_MATCH_1})
  else()
    message(WARNING "no Debian package owns ${real}; the package will not depend on it")
  endif()
endforeach()
list(REMOVE_DUPLICATES imported_packages)
list(JOIN imported_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Without it MIDI files do not convert; everything else works.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS timgm6mb-soundfont)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "batch audio converter
Brevimo converts a list of audio files, and the sound of video files, into
one chosen output format in one run, with per-format encoder options, tags,
mono and resampling rules, amplification, and rules for the output folder
and for files that already exist.
.
It reads MP3, WAV, AIFF, AU, Ogg Vorbis, FLAC, WavPack, WMA, AAC/MP4, AC-3,
AMR, MOD-family music, MIDI (through a General MIDI SoundFont) and the sound
of common video files.
.
The package holds the desktop program (brevimo) and a command-line tool for
scripts (brevimo-cli).")
include(CPack)
