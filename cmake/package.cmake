# Makes pcxarray usable from other builds: the pcxarray::pcxarray and
# pcxarray::cgapcx targets, the pcxarray::cga library of DOS routines and
# the pcxarray_add_pictures() function, both from this source tree (through
# add_subdirectory) and from an installed package, plus the install rules
# and a Debian package of the same files.

add_executable(pcxarray::pcxarray ALIAS pcxarray)
if(TARGET cgapcx)
  add_executable(pcxarray::cgapcx ALIAS cgapcx)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/pcxarray_add_pictures.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/pcxarray_add_sprites.cmake)

# The DOS side: the C89 routines of dos/ that put a picture on the CGA
# screen, for a program built by a 16-bit DOS compiler. Linking
# pcxarray::cga adds their sources and include directory to it (they are
# compiled by the program's compiler, not here). bcc's toolchain file goes
# with them.
file(GLOB PCXARRAY_DOS_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/dos/*.c
                                               ${PROJECT_SOURCE_DIR}/dos/*.h)
list(SORT PCXARRAY_DOS_FILES)
set(PCXARRAY_DOS_SOURCE_NAMES)
foreach(file IN LISTS PCXARRAY_DOS_FILES)
  if(file MATCHES "\\.c$")
    get_filename_component(name ${file} NAME)
    list(APPEND PCXARRAY_DOS_SOURCE_NAMES ${name})
  endif()
endforeach()
add_library(pcxarray_dos INTERFACE)
foreach(name IN LISTS PCXARRAY_DOS_SOURCE_NAMES)
  target_sources(pcxarray_dos INTERFACE ${PROJECT_SOURCE_DIR}/dos/${name})
endforeach()
target_include_directories(pcxarray_dos INTERFACE ${PROJECT_SOURCE_DIR}/dos)
add_library(pcxarray::cga ALIAS pcxarray_dos)
set(PCXARRAY_BCC_TOOLCHAIN ${PROJECT_SOURCE_DIR}/examples/game/bcc-toolchain.cmake)

# A project that builds pcxarray as part of itself rarely wants the tool in
# its own install tree or package.
option(PCXARRAY_INSTALL "Install pcxarray and make a package" ${PROJECT_IS_TOP_LEVEL})
if(NOT PCXARRAY_INSTALL)
  return()
endif()

include(CMakePackageConfigHelpers)
set(PCXARRAY_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/pcxarray)

install(TARGETS pcxarray EXPORT pcxarray_targets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET cgapcx)
  install(TARGETS cgapcx EXPORT pcxarray_targets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(EXPORT pcxarray_targets NAMESPACE pcxarray:: FILE pcxarrayTargets.cmake
        DESTINATION ${PCXARRAY_CMAKE_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/pcxarray.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET cgapcx)
  install(FILES ${PROJECT_SOURCE_DIR}/man/cgapcx.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(PCXARRAY_DOS_DIR ${CMAKE_INSTALL_DATADIR}/pcxarray/dos)
install(FILES ${PCXARRAY_DOS_FILES} ${PCXARRAY_BCC_TOOLCHAIN} DESTINATION ${PCXARRAY_DOS_DIR})

# The licence in Debian's machine-readable copyright format, made from
# LICENSE, at share/doc/pcxarray/copyright (where a Debian package keeps it).
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE licence_lines)
set(PCXARRAY_COPYRIGHT)
set(PCXARRAY_LICENSE_TEXT)
foreach(line IN LISTS licence_lines)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(PCXARRAY_COPYRIGHT "${CMAKE_MATCH_1}")
  elseif(PCXARRAY_COPYRIGHT)
    # The text after the copyright line: one space in front of each line,
    # " ." for an empty one.
    if(line STREQUAL "")
      string(APPEND PCXARRAY_LICENSE_TEXT " .\n")
    else()
      string(APPEND PCXARRAY_LICENSE_TEXT " ${line}\n")
    endif()
  endif()
endforeach()
string(REGEX REPLACE "^ \\.\n" "" PCXARRAY_LICENSE_TEXT "${PCXARRAY_LICENSE_TEXT}")
string(REGEX REPLACE "\n$" "" PCXARRAY_LICENSE_TEXT "${PCXARRAY_LICENSE_TEXT}")
if(NOT PCXARRAY_COPYRIGHT OR NOT PCXARRAY_LICENSE_TEXT)
  message(FATAL_ERROR "LICENSE holds no \"Copyright (c) ...\" line followed by the licence")
endif()
set(PCXARRAY_COPYRIGHT_COMMENT)
set(PCXARRAY_COPYRIGHT_MORE)
if(TARGET cgapcx)
  # cgapcx is compiled with two header-only libraries, whose code it holds.
  set(PCXARRAY_COPYRIGHT_COMMENT "Comment: usr/bin/cgapcx holds code of the header-only libraries it is
 compiled with: CLI11, Copyright (c) 2017-2021 University of Cincinnati,
 developed by Henry Schreiner under NSF AWARD 1414736 and by the respective
 contributors, under BSD-3-clause; and stb, Copyright (c) 2017 Sean Barrett,
 which its author offers under Expat or in the public domain, here under
 Expat.
")
  file(READ ${CMAKE_CURRENT_LIST_DIR}/debian-copyright-cgapcx.txt PCXARRAY_COPYRIGHT_MORE)
  string(STRIP "${PCXARRAY_COPYRIGHT_MORE}" PCXARRAY_COPYRIGHT_MORE)
  set(PCXARRAY_COPYRIGHT_MORE "\n\n${PCXARRAY_COPYRIGHT_MORE}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian-copyright.in ${PROJECT_BINARY_DIR}/copyright
               @ONLY NEWLINE_STYLE UNIX)
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/pcxarrayConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/pcxarrayConfig.cmake
                              INSTALL_DESTINATION ${PCXARRAY_CMAKE_DIR}
                              PATH_VARS PCXARRAY_DOS_DIR)
# The package holds a host tool and no library, so a consumer whose target
# has another pointer size (a 16-bit DOS compiler, say) can still use it.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/pcxarrayConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${PROJECT_BINARY_DIR}/pcxarrayConfig.cmake
              ${PROJECT_BINARY_DIR}/pcxarrayConfigVersion.cmake
              ${CMAKE_CURRENT_LIST_DIR}/pcxarray_add_pictures.cmake
              ${CMAKE_CURRENT_LIST_DIR}/pcxarray_add_sprites.cmake
              ${CMAKE_CURRENT_LIST_DIR}/pcxarray_convert.cmake
              ${CMAKE_CURRENT_LIST_DIR}/pcxarray_header.cmake
        DESTINATION ${PCXARRAY_CMAKE_DIR})

set(CPACK_PACKAGE_NAME pcxarray)
set(CPACK_PACKAGE_CONTACT "pcxarray developers <pcxarray@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# dpkg-shlibdeps fills in the C and C++ runtime dependencies where dpkg-dev
# is installed; without it the package still builds, with no Depends line.
find_program(PCXARRAY_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(PCXARRAY_DPKG_SHLIBDEPS)
if(PCXARRAY_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
