# What a build for Windows on a Linux host needs besides the compiler: a wine
# prefix of its own, GoogleTest built with the cross compiler, and the
# header-only libraries' headers without the rest of the host's /usr/include.
# Included by the top-level CMakeLists.txt when cross-compiling for Windows.

# wine makes its prefix on first use, which takes longer than the test
# discovery waits; it is made here once, inside the build tree, so that no
# run touches the user's ~/.wine.
if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "wine")
  set(PCXARRAY_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine)
  if(NOT EXISTS ${PCXARRAY_WINE_PREFIX}/system.reg)
    message(STATUS "Making the wine prefix ${PCXARRAY_WINE_PREFIX}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${PCXARRAY_WINE_PREFIX}
                            WINEDEBUG=-all ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot -i
                    RESULT_VARIABLE wineboot_result OUTPUT_QUIET ERROR_QUIET)
    if(NOT wineboot_result EQUAL 0)
      message(FATAL_ERROR "wineboot -i failed (${wineboot_result}) in ${PCXARRAY_WINE_PREFIX}")
    endif()
  endif()
  # Every run through wine, the tests' included, uses that prefix.
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env WINEPREFIX=${PCXARRAY_WINE_PREFIX} WINEDEBUG=-all
      ${CMAKE_CROSSCOMPILING_EMULATOR})
  # The tests run so share one persistent wine server (tests/windows).
  set(PCXARRAY_WINE_TEST_PROPERTIES FIXTURES_REQUIRED pcxarray_wine_server)
elseif(PCXARRAY_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(FATAL_ERROR "The tests of the Windows build run under wine (Debian: wine, "
                      "wine64), which was not found; configure with "
                      "-DPCXARRAY_BUILD_TESTS=OFF to build the tools alone")
endif()

# The host's GoogleTest is built for the host; the cross build makes its own
# from the sources (Debian: googletest).
if(PCXARRAY_BUILD_TESTS)
  set(PCXARRAY_GTEST_SOURCE /usr/src/googletest CACHE PATH
      "GoogleTest's sources, built with the cross compiler")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${PCXARRAY_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()

# CLI11 and stb are header-only, so cgapcx takes the host's headers, through a
# directory that holds links to them alone: the rest of /usr/include is for
# the host's C library and must not reach the cross compiler.
if(PCXARRAY_CGAPCX AND NOT PCXARRAY_THIRD_PARTY_INCLUDE)
  set(PCXARRAY_HOST_INCLUDE /usr/include CACHE PATH
      "Where the host keeps CLI/ and stb/ (Debian: libcli11-dev, libstb-dev)")
  set(third_party ${PROJECT_BINARY_DIR}/third_party_include)
  file(MAKE_DIRECTORY ${third_party})
  file(GLOB stb_headers ${PCXARRAY_HOST_INCLUDE}/stb/*.h)
  foreach(header ${PCXARRAY_HOST_INCLUDE}/CLI ${stb_headers})
    get_filename_component(header_name ${header} NAME)
    file(CREATE_LINK ${header} ${third_party}/${header_name} SYMBOLIC)
  endforeach()
  set(PCXARRAY_THIRD_PARTY_INCLUDE ${third_party})
endif()
# find_path looks only under the mingw tree, unless told of this one too.
if(PCXARRAY_THIRD_PARTY_INCLUDE)
  list(APPEND CMAKE_FIND_ROOT_PATH ${PCXARRAY_THIRD_PARTY_INCLUDE})
endif()
