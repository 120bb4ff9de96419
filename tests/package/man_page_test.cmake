# The man page formats without a single warning and has the sections a
# reader looks for.
include(${CMAKE_CURRENT_LIST_DIR}/test_support.cmake)
test_begin(man-page)
if(NOT GROFF)
  test_skip_unless_ci("groff is not installed")
  return()
endif()

set(page "${SOURCE_DIR}/man/pcxarray.1")
execute_process(COMMAND "${GROFF}" -man -ww -z "${page}" RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
test_expect_equal("${status}:${out}${err}" "0:" "groff -man -ww -z on man/pcxarray.1")

file(READ "${page}" text)
foreach(section NAME SYNOPSIS DESCRIPTION OUTPUT "\"EXIT STATUS\"" DIAGNOSTICS EXAMPLES
                "\"SEE ALSO\"")
  test_expect_contains("${text}" "\n.SH ${section}\n" "section ${section} of the man page")
endforeach()
test_expect_contains("${text}" ".BR xxd (1)" "SEE ALSO of the man page")
test_expect_contains("${text}" "pcxarray_add_pictures(" "the CMake example in the man page")
test_end()
