# The tools-only build that README.md gives works on a machine without
# GoogleTest; with -DPCXARRAY_CGAPCX=OFF too, it builds pcxarray alone, and
# pcxarray_add_pictures() then says plainly that a PNG needs cgapcx.
include(${CMAKE_CURRENT_LIST_DIR}/test_support.cmake)
test_begin(tools-only)

set(options -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=Release -DPCXARRAY_BUILD_TESTS=OFF
            -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}")
if(MAKE_PROGRAM)
  list(APPEND options "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
endif()
test_run(ignored "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK}/alone" ${options}
         -DPCXARRAY_CGAPCX=OFF)
test_run(ignored "${CMAKE_COMMAND}" --build "${WORK}/alone")
if(NOT EXISTS "${WORK}/alone/pcxarray" OR EXISTS "${WORK}/alone/cgapcx")
  test_fail("-DPCXARRAY_CGAPCX=OFF -DPCXARRAY_BUILD_TESTS=OFF should build pcxarray alone")
endif()
test_run(out "${WORK}/alone/pcxarray")
test_expect_equal("${out}" "" "pcxarray with no arguments")

# A project that takes these sources, built so, with a PNG picture.
file(WRITE "${WORK}/project/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(png_without_cgapcx LANGUAGES C)
add_subdirectory(\"${SOURCE_DIR}\" pcxarray)
file(WRITE \${CMAKE_CURRENT_SOURCE_DIR}/main.c \"int main(void) { return 0; }\\n\")
add_executable(game main.c)
pcxarray_add_pictures(game art/title.png)
")
test_run_fails(out "${CMAKE_COMMAND}" -S "${WORK}/project" -B "${WORK}/project-build"
               ${options} -DPCXARRAY_CGAPCX=OFF)
test_flatten(out)
set(expected "art/title.png is a PNG, which needs cgapcx to become a CGA picture, and this \
pcxarray was built without it (PCXARRAY_CGAPCX=OFF)")
test_expect_contains("${out}" "${expected}" "a PNG picture without cgapcx")
test_end()
