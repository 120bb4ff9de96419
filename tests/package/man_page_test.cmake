# The man page formats without a single warning and has the sections a
# reader looks for.
include(${CMAKE_CURRENT_LIST_DIR}/test_support.cmake)
test_begin(man-page)
if(NOT GROFF)
  test_skip_unless_ci("groff is not installed")
  return()
endif()

test_man_page("${SOURCE_DIR}/man/pcxarray.1" text)
test_expect_contains("${text}" ".BR xxd (1)" "SEE ALSO of the man page")
test_expect_contains("${text}" "pcxarray_add_pictures(" "the CMake example in the man page")
test_end()
