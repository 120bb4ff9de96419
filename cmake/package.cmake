# Makes pcxarray usable from other builds: the pcxarray::pcxarray and
# pcxarray::cgapcx targets and the pcxarray_add_pictures() function, both
# from this source tree (through add_subdirectory) and from an installed
# package, plus the install rules and a Debian package of the same files.

add_executable(pcxarray::pcxarray ALIAS pcxarray)
if(TARGET cgapcx)
  add_executable(pcxarray::cgapcx ALIAS cgapcx)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/pcxarray_add_pictures.cmake)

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

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/pcxarrayConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/pcxarrayConfig.cmake
                              INSTALL_DESTINATION ${PCXARRAY_CMAKE_DIR})
# The package holds a host tool and no library, so a consumer whose target
# has another pointer size (a 16-bit DOS compiler, say) can still use it.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/pcxarrayConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${PROJECT_BINARY_DIR}/pcxarrayConfig.cmake
              ${PROJECT_BINARY_DIR}/pcxarrayConfigVersion.cmake
              ${CMAKE_CURRENT_LIST_DIR}/pcxarray_add_pictures.cmake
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
