# SPDX-License-Identifier: MIT
# Installation, included by the top-level CMakeLists.txt once every target is
# known: cmake --install build --prefix P (make install: PREFIX=/usr/local).
# Every folder is GNUInstallDirs' (a packager sets them with
# -DCMAKE_INSTALL_BINDIR=..., -DCMAKE_INSTALL_LIBDIR=... and so on):
#   P/LIBDIR/kavrel/kavrel       the program file; its stamped checksum covers
#                                its code, which stripping keeps intact
#   P/LIBDIR/kavrel/kavrel.hlp   the help file, beside the program file
#   P/BINDIR/kavrel              a relative link to the program file
#   P/BINDIR/flictool, P/BINDIR/kavrel-thumbnailer
#   P/DATADIR/applications/kavrel.desktop       Exec names P/BINDIR/kavrel
#   P/DATADIR/mime/packages/kavrel.xml
#   P/DATADIR/thumbnailers/kavrel.thumbnailer   Exec names P/BINDIR/kavrel-thumbnailer
#   P/DATADIR/icons/hicolor/NxN/apps/kavrel.png  N = 16 to 256
#   P/DATADIR/icons/hicolor/scalable/apps/kavrel.svg
#   P/DATADIR/metainfo/io.github.kavrel.Kavrel.metainfo.xml
#   P/MANDIR/man1/kavrel.1, flictool.1, kavrel-thumbnailer.1
#   P/DATADIR/bash-completion/completions/flictool
#   P/KAVREL_ZSH_COMPLETION_DIR/_flictool    (default DATADIR/zsh/site-functions)
include(GNUInstallDirs)
set(KAVREL_ZSH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/zsh/site-functions CACHE STRING
    "Where flictool's zsh completion goes, under the prefix (Debian: share/zsh/vendor-completions)")
set(KAVREL_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/kavrel)
set(bindir ${CMAKE_INSTALL_BINDIR})
set(datadir ${CMAKE_INSTALL_DATADIR})
# The link in BINDIR names the program file relative to itself.
file(RELATIVE_PATH KAVREL_PROGRAM_LINK /${bindir} /${KAVREL_PROGRAM_DIR}/kavrel)
set(desktop ${PROJECT_SOURCE_DIR}/tools/desktop)

install(TARGETS kavrel RUNTIME DESTINATION ${KAVREL_PROGRAM_DIR})
install(FILES ${CMAKE_BINARY_DIR}/kavrel.hlp DESTINATION ${KAVREL_PROGRAM_DIR})
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${bindir}\")
  message(STATUS \"Installing: \${bin}/kavrel -> ${KAVREL_PROGRAM_LINK}\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(CREATE_LINK ${KAVREL_PROGRAM_LINK} \"\${bin}/kavrel\" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${bin}/kavrel\")
")
install(TARGETS flictool RUNTIME DESTINATION ${bindir})
install(FILES ${desktop}/kavrel.xml DESTINATION ${datadir}/mime/packages)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION ${datadir}/icons)
install(FILES ${CMAKE_BINARY_DIR}/io.github.kavrel.Kavrel.metainfo.xml DESTINATION ${datadir}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/man/kavrel.1 ${CMAKE_BINARY_DIR}/man/flictool.1
              ${CMAKE_BINARY_DIR}/man/kavrel-thumbnailer.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(completion ${PROJECT_SOURCE_DIR}/tools/flictool/completion)
install(FILES ${completion}/flictool.bash DESTINATION ${datadir}/bash-completion/completions RENAME flictool)
install(FILES ${completion}/flictool.zsh DESTINATION ${KAVREL_ZSH_COMPLETION_DIR} RENAME _flictool)

# The thumbnailer, and the entries whose Exec names a program by the absolute
# path it is installed at: the desktop entry (a desktop may start it with a
# PATH without the prefix's bin) and the thumbnailer's (file managers may run
# thumbnailers in a sandbox without PATH). A path with blanks is quoted; one
# with characters the entry's command line would take apart (quotes, $, %,
# backslashes) gets no thumbnailer entry and a desktop entry naming kavrel
# alone, with a warning.
install(TARGETS kavrel-thumbnailer RUNTIME DESTINATION ${bindir})
set(code [[
  get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
  # program; the entry under DATADIR; the Exec without a path (-: no entry)
  foreach(entry_of "kavrel;applications/kavrel.desktop;kavrel"
                   "kavrel-thumbnailer;thumbnailers/kavrel.thumbnailer;-")
    list(GET entry_of 0 program)
    list(GET entry_of 1 where)
    list(GET entry_of 2 fallback)
    set(PROGRAM "${prefix}/@BINDIR@/${program}")
    set(entry "$ENV{DESTDIR}${prefix}/@DATADIR@/${where}")
    get_filename_component(template "${where}" NAME)
    set(write ON)
    if(NOT PROGRAM MATCHES "^[A-Za-z0-9/._+,:@= -]+$")
      if(fallback STREQUAL "-")
        message(WARNING "No ${entry}: its command line cannot name ${PROGRAM}")
        set(write OFF)
      else()
        message(WARNING "${entry} names ${fallback}: its command line cannot name ${PROGRAM}")
        set(PROGRAM "${fallback}")
      endif()
    endif()
    if(write)
      set(PROGRAM_PATH "${PROGRAM}")
      if(PROGRAM MATCHES " ")
        set(PROGRAM "\"${PROGRAM}\"")
      endif()
      message(STATUS "Installing: ${entry}")
      configure_file("@DESKTOP@/${template}.in" "${entry}" @ONLY)
      list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
    endif()
  endforeach()
]])
string(REPLACE "@DESKTOP@" "${desktop}" code "${code}")
string(REPLACE "@BINDIR@" "${bindir}" code "${code}")
string(REPLACE "@DATADIR@" "${datadir}" code "${code}")
install(CODE "${code}")

# Installed into a live prefix (no DESTDIR: a package build runs these in its
# own scripts), the desktop's caches learn of the new types and entry.
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    foreach(tool update-mime-database update-desktop-database)
      find_program(found_\${tool} \${tool})
    endforeach()
    if(found_update-mime-database)
      execute_process(COMMAND \${found_update-mime-database} \"\${CMAKE_INSTALL_PREFIX}/${datadir}/mime\")
    endif()
    if(found_update-desktop-database)
      execute_process(COMMAND \${found_update-desktop-database} \"\${CMAKE_INSTALL_PREFIX}/${datadir}/applications\")
    endif()
  endif()
")
