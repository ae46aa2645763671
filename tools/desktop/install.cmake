# Installation, included by the top-level CMakeLists.txt once every target is
# known: cmake --install build --prefix P (make install: PREFIX=/usr/local).
#   P/lib/kavrel/kavrel       the program file; its stamped checksum covers the
#                             loaded segments, so --strip keeps it intact
#   P/lib/kavrel/kavrel.hlp   the help file, beside the program file
#   P/bin/kavrel              a relative link to the program file
#   P/bin/flictool
#   P/bin/kavrel-thumbnailer
#   P/share/applications/kavrel.desktop       Exec names P/bin/kavrel
#   P/share/mime/packages/kavrel.xml
#   P/share/thumbnailers/kavrel.thumbnailer   Exec names P/bin/kavrel-thumbnailer
#   P/share/icons/hicolor/NxN/apps/kavrel.png  N = 16 to 256
#   P/share/icons/hicolor/scalable/apps/kavrel.svg
set(KAVREL_PROGRAM_DIR lib/kavrel)
set(desktop ${PROJECT_SOURCE_DIR}/tools/desktop)

install(TARGETS kavrel RUNTIME DESTINATION ${KAVREL_PROGRAM_DIR})
install(FILES ${CMAKE_BINARY_DIR}/kavrel.hlp DESTINATION ${KAVREL_PROGRAM_DIR})
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  message(STATUS \"Installing: \${bin}/kavrel -> ../${KAVREL_PROGRAM_DIR}/kavrel\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(CREATE_LINK ../${KAVREL_PROGRAM_DIR}/kavrel \"\${bin}/kavrel\" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${bin}/kavrel\")
")
install(TARGETS flictool RUNTIME DESTINATION bin)
install(FILES ${desktop}/kavrel.xml DESTINATION share/mime/packages)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION share/icons)

# The thumbnailer, and the entries whose Exec names a program by the absolute
# path it is installed at: the desktop entry (a desktop may start it with a
# PATH without the prefix's bin) and the thumbnailer's (file managers may run
# thumbnailers in a sandbox without PATH). A path with blanks is quoted; one
# with characters the entry's command line would take apart (quotes, $, %,
# backslashes) gets no thumbnailer entry and a desktop entry naming kavrel
# alone, with a warning.
install(TARGETS kavrel-thumbnailer RUNTIME DESTINATION bin)
set(code [[
  get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
  # program; the entry under share; the Exec without a path (-: no entry)
  foreach(entry_of "kavrel;applications/kavrel.desktop;kavrel"
                   "kavrel-thumbnailer;thumbnailers/kavrel.thumbnailer;-")
    list(GET entry_of 0 program)
    list(GET entry_of 1 where)
    list(GET entry_of 2 fallback)
    set(PROGRAM "${prefix}/bin/${program}")
    set(entry "$ENV{DESTDIR}${prefix}/share/${where}")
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
install(CODE "${code}")

# Installed into a live prefix (no DESTDIR: a package build runs these in its
# own scripts), the desktop's caches learn of the new types and entry.
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    foreach(tool update-mime-database update-desktop-database)
      find_program(found_\${tool} \${tool})
    endforeach()
    if(found_update-mime-database)
      execute_process(COMMAND \${found_update-mime-database} \"\${CMAKE_INSTALL_PREFIX}/share/mime\")
    endif()
    if(found_update-desktop-database)
      execute_process(COMMAND \${found_update-desktop-database} \"\${CMAKE_INSTALL_PREFIX}/share/applications\")
    endif()
  endif()
")
