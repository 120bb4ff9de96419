# Builds the consumer project against pcxarray, from an installed prefix
# (MODE installed) or from the sources (MODE subdirectory), runs it, and
# checks that only a changed picture is converted again, that the new bytes
# reach the program, that a refused picture fails the build by name and that
# the consumer's source tree is left as it was; where cgapcx is built, a PNG
# picture too, with its generated header.
include(${CMAKE_CURRENT_LIST_DIR}/test_support.cmake)
test_begin(package-${MODE})

set(configure "${CMAKE_COMMAND}" -S "${WORK}/src" -B "${WORK}/build" -G "${GENERATOR}"
              -DCMAKE_BUILD_TYPE=Release)
if(MAKE_PROGRAM)
  list(APPEND configure "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
endif()
if(MODE STREQUAL "installed")
  set(prefix "${WORK}/prefix")
  test_run(ignored "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
  # Every file installed, and nothing else: the tools and their man pages,
  # the CMake package, the DOS routines with bcc's toolchain file, and the
  # licence in Debian's copyright format.
  set(expected bin/pcxarray share/man/man1/pcxarray.1
               lib/cmake/pcxarray/pcxarrayConfig.cmake
               lib/cmake/pcxarray/pcxarrayConfigVersion.cmake
               lib/cmake/pcxarray/pcxarrayTargets.cmake
               lib/cmake/pcxarray/pcxarrayTargets-CONFIG.cmake
               lib/cmake/pcxarray/pcxarray_add_pictures.cmake
               lib/cmake/pcxarray/pcxarray_add_sprites.cmake
               lib/cmake/pcxarray/pcxarray_convert.cmake
               lib/cmake/pcxarray/pcxarray_header.cmake
               share/pcxarray/dos/bcc-toolchain.cmake
               share/doc/pcxarray/copyright)
  if(CGAPCX)
    list(APPEND expected bin/cgapcx share/man/man1/cgapcx.1)
  endif()
  file(GLOB dos_files RELATIVE "${SOURCE_DIR}/dos" "${SOURCE_DIR}/dos/*.c" "${SOURCE_DIR}/dos/*.h")
  foreach(file IN LISTS dos_files)
    list(APPEND expected share/pcxarray/dos/${file})
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SOURCE_DIR}/dos/${file}"
                            "${prefix}/share/pcxarray/dos/${file}" RESULT_VARIABLE differs)
    if(differs)
      test_fail("share/pcxarray/dos/${file} differs from dos/${file}")
    endif()
  endforeach()
  list(SORT expected)
  file(GLOB_RECURSE installed RELATIVE "${prefix}" "${prefix}/*")
  # The targets of the build's configuration, pcxarrayTargets-release.cmake
  # in a Release build.
  list(TRANSFORM installed REPLACE "/pcxarrayTargets-[a-z]+\\.cmake$" "/pcxarrayTargets-CONFIG.cmake")
  list(SORT installed)
  test_expect_equal("${installed}" "${expected}" "the files cmake --install installed")
  file(READ "${prefix}/share/doc/pcxarray/copyright" copyright)
  test_expect_contains("${copyright}"
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "share/doc/pcxarray/copyright")
  test_expect_contains("${copyright}" "Files: *\nCopyright: 2026 the pcxarray developers\nLicense: Expat\n"
                       "share/doc/pcxarray/copyright")
  test_expect_contains("${copyright}" "\n Permission is hereby granted, free of charge,"
                       "share/doc/pcxarray/copyright")
  list(APPEND configure "-DCMAKE_PREFIX_PATH=${prefix}")
else()
  list(APPEND configure "-DPCXARRAY_SOURCE_DIR=${SOURCE_DIR}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}")
endif()

file(COPY "${CMAKE_CURRENT_LIST_DIR}/consumer/" DESTINATION "${WORK}/src")
file(MAKE_DIRECTORY "${WORK}/src/art")
test_run(ignored "${WRITE_TEST_PICTURE}" src/art/LOGO.PCX accepted 10 193 255)
test_run(ignored "${WRITE_TEST_PICTURE}" src/art/my-pic.pcx accepted 0 200)
if(WRITE_TEST_PNG)
  test_run(ignored "${WRITE_TEST_PNG}" src/art/title.png 320 200 0 11 13 15)
endif()
file(GLOB_RECURSE source_files RELATIVE "${WORK}/src" "${WORK}/src/*")
list(SORT source_files)

set(build "${CMAKE_COMMAND}" --build "${WORK}/build")
set(show "${WORK}/build/show_pictures")
test_run(out ${configure})
test_expect_contains("${out}" "pcxarray::cga: cga_bios.c;cga_load.c;cga_sprite.c;cga_unpack.c in " "configuring the consumer")
test_run(out ${build})
test_expect_contains("${out}" "Converting art/LOGO.PCX" "first build")
test_run(out "${show}")
test_expect_equal("${out}" "LOGO 3: 10 193 255\nmy_pic 2: 0 200\n" "pictures in the first build")
if(WRITE_TEST_PNG)
  test_run(out "${WORK}/build/show_title")
  test_expect_contains("${out}" "title mode 4, colour select 0x30, " "the PNG title's header")
endif()

test_run(out ${build})
test_expect_lacks("${out}" "Converting" "a build with no picture changed")
test_expect_lacks("${out}" "Linking" "a build with no picture changed")

test_run(ignored "${WRITE_TEST_PICTURE}" src/art/LOGO.PCX accepted 1 2 3 4)
test_run(out ${build})
test_expect_contains("${out}" "Converting art/LOGO.PCX" "the build after LOGO.PCX changed")
test_expect_lacks("${out}" "my-pic" "the build after LOGO.PCX changed")
test_run(out "${show}")
test_expect_equal("${out}" "LOGO 4: 1 2 3 4\nmy_pic 2: 0 200\n" "pictures after LOGO.PCX changed")

test_run(ignored "${WRITE_TEST_PICTURE}" src/art/my-pic.pcx refused 0 200)
test_run_fails(out ${build})
test_flatten(out)
test_expect_contains("${out}" "${WORK}/src/art/my-pic.pcx: refused by pcxarray"
                     "the build with a refused picture")

file(GLOB_RECURSE after RELATIVE "${WORK}/src" "${WORK}/src/*")
list(SORT after)
test_expect_equal("${after}" "${source_files}" "the consumer's source tree after the builds")
test_end()
