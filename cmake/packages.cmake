# SPDX-License-Identifier: MIT
# Finding what the build needs from the system. A missing package stops the
# configure with one line that names the Debian package to install
# (scripts/setup.sh installs them all).

# kavrel_find_package(NAME DEBIAN_PACKAGE [find_package arguments...])
macro(kavrel_find_package name deb)
  find_package(${name} QUIET ${ARGN})
  if(NOT ${name}_FOUND)
    message(FATAL_ERROR "${name} not found: install ${deb}")
  endif()
endmacro()

# kavrel_pkg_check(PREFIX DEBIAN_PACKAGE [GLOBAL] MODULE...): the modules
# through pkg-config, as the imported target PkgConfig::PREFIX.
macro(kavrel_pkg_check prefix deb)
  if(NOT PKG_CONFIG_FOUND)
    kavrel_find_package(PkgConfig pkg-config)
  endif()
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${ARGN})
  if(NOT ${prefix}_FOUND)
    set(kavrel_modules ${ARGN})
    list(REMOVE_ITEM kavrel_modules GLOBAL)
    list(JOIN kavrel_modules " " kavrel_modules)
    message(FATAL_ERROR "${kavrel_modules} not found by pkg-config: install ${deb}")
  endif()
endmacro()
