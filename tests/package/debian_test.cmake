# cpack -G DEB makes a package of exactly the files that cmake --install
# puts under /usr (the DOS routines and the copyright file among them), and
# dpkg installs it (into a root of its own here, so the machine is left
# alone) with a working tool.
include(${CMAKE_CURRENT_LIST_DIR}/test_support.cmake)
test_begin(debian)
if(NOT DPKG_DEB OR NOT DPKG)
  test_skip("dpkg is not installed")
  return()
endif()

test_run(ignored cpack -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK}/out")
file(GLOB package "${WORK}/out/*.deb")
list(LENGTH package count)
if(NOT count EQUAL 1)
  test_fail("cpack -G DEB made ${count} packages: ${package}")
endif()
test_run(name "${DPKG_DEB}" --field "${package}" Package)
test_expect_equal("${name}" "pcxarray\n" "the package name")

test_run(ignored "${DPKG_DEB}" --extract "${package}" "${WORK}/extracted")
test_run(ignored "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK}/installed/usr")
file(GLOB_RECURSE packaged RELATIVE "${WORK}/extracted" "${WORK}/extracted/*")
file(GLOB_RECURSE installed RELATIVE "${WORK}/installed" "${WORK}/installed/*")
list(SORT packaged)
list(SORT installed)
test_expect_equal("${packaged}" "${installed}" "files in the package and installed files")
foreach(file IN LISTS installed)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/extracted/${file}"
                          "${WORK}/installed/${file}" RESULT_VARIABLE differs)
  if(differs)
    test_fail("${file} in the package differs from the installed one")
  endif()
endforeach()

# dpkg --root keeps its database inside the root; the C and C++ runtimes
# the package depends on are not recorded there, hence --force-depends.
set(root "${WORK}/root")
file(MAKE_DIRECTORY "${root}/var/lib/dpkg/info" "${root}/var/lib/dpkg/updates")
file(TOUCH "${root}/var/lib/dpkg/status")
test_run(ignored "${DPKG}" --root=${root} --force-depends --force-not-root
         --log=${WORK}/dpkg.log -i "${package}")
test_run(listed "${DPKG}" --root=${root} -L pcxarray)
test_expect_contains("${listed}" "/usr/bin/pcxarray\n" "dpkg -L pcxarray")
foreach(file share/doc/pcxarray/copyright share/pcxarray/dos/cga.h share/pcxarray/dos/cga_unpack.c
             share/pcxarray/dos/cga_bios.c share/pcxarray/dos/cga_load.c
             share/pcxarray/dos/cga_sprite.c share/pcxarray/dos/cga_sprite.h
             share/pcxarray/dos/bcc-toolchain.cmake)
  test_expect_contains("${listed}" "/usr/${file}\n" "dpkg -L pcxarray")
endforeach()

test_run(ignored "${WRITE_TEST_PICTURE}" LOGO.PCX accepted 10 193 255)
test_run(ignored "${root}/usr/bin/pcxarray" LOGO.PCX)
test_expect_file("${WORK}/LOGO.c" "int LOGO_SIZE = 3 ;\r\n\r\nunsigned char far LOGO[3]={\r\n 10, 193, 255};"
                  "LOGO.c from the packaged tool")

if(CGAPCX)
  test_expect_contains("${listed}" "/usr/bin/cgapcx\n" "dpkg -L pcxarray")
  test_expect_contains("${listed}" "/usr/share/man/man1/cgapcx.1" "dpkg -L pcxarray")
  # Three data bytes are far from 200 lines: accepted, but not sound.
  test_run_fails(checked "${root}/usr/bin/cgapcx" check LOGO.PCX)
  test_expect_contains("${checked}" "LOGO.PCX: accepted: 320 x 200, 2 bits per pixel, 3 data bytes\n"
                       "cgapcx check from the packaged tool")
endif()
test_end()
