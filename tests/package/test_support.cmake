# Helpers for the tests that drive pcxarray through builds. Each test works
# in a fresh directory of its own, removed again whether it passes or fails.

# Creates the test's directory as WORK in the caller's scope.
function(test_begin name)
  string(RANDOM LENGTH 8 suffix)
  set(dir "${WORK_ROOT}/${name}-${suffix}")
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  set(WORK "${dir}" PARENT_SCOPE)
endfunction()

function(test_end)
  file(REMOVE_RECURSE "${WORK}")
endfunction()

function(test_fail)
  string(JOIN "" text ${ARGN})
  file(REMOVE_RECURSE "${WORK}")
  message(FATAL_ERROR "${text}")
endfunction()

# Ends the test as skipped; the test's SKIP_REGULAR_EXPRESSION matches this.
function(test_skip why)
  file(REMOVE_RECURSE "${WORK}")
  message("SKIPPED: ${why}")
endfunction()

# For a missing tool: skipped on a developer's machine, failed in CI, where
# .ci/run installs every tool and a skip would hide a broken install.
function(test_skip_unless_ci why)
  if("$ENV{CI}" STREQUAL "true")
    test_fail("${why} (CI=true, so this is not skipped: .ci/run installs it)")
  endif()
  test_skip("${why}")
endfunction()

# test_run(<output variable> <command>...): runs a command in WORK and fails
# the test unless it exits 0; its standard output and error go to the
# variable.
function(test_run out)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE text ERROR_VARIABLE text)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " shown)
    test_fail("`${shown}` exited with ${status}:\n${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Like test_run, for a command that must fail.
function(test_run_fails out)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE text ERROR_VARIABLE text)
  if(status EQUAL 0)
    list(JOIN ARGN " " shown)
    test_fail("`${shown}` should have failed:\n${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(test_expect_contains text expected what)
  string(FIND "${text}" "${expected}" at)
  if(at EQUAL -1)
    test_fail("${what}: expected to find\n${expected}\nin\n${text}")
  endif()
endfunction()

function(test_expect_lacks text unexpected what)
  string(FIND "${text}" "${unexpected}" at)
  if(NOT at EQUAL -1)
    test_fail("${what}: did not expect\n${unexpected}\nin\n${text}")
  endif()
endfunction()

function(test_expect_equal actual expected what)
  if(NOT actual STREQUAL expected)
    test_fail("${what}:\nexpected: [${expected}]\nactual:   [${actual}]")
  endif()
endfunction()

# file(READ) drops the CRs of CR LF line ends, so files whose bytes matter
# are compared in hexadecimal.
function(test_expect_file path expected what)
  file(READ "${path}" actual_hex HEX)
  string(HEX "${expected}" expected_hex)
  if(NOT actual_hex STREQUAL expected_hex)
    test_fail("${what}: ${path} holds (in hexadecimal)\n${actual_hex}\nnot\n${expected_hex}")
  endif()
endfunction()

function(test_expect_file_starts path expected what)
  file(READ "${path}" actual_hex HEX)
  string(HEX "${expected}" expected_hex)
  string(LENGTH "${expected_hex}" length)
  string(SUBSTRING "${actual_hex}" 0 ${length} actual_hex)
  if(NOT actual_hex STREQUAL expected_hex)
    test_fail("${what}: ${path} starts with (in hexadecimal)\n${actual_hex}\nnot\n${expected_hex}")
  endif()
endfunction()

# CMake wraps the lines of its error messages; compare with every run of
# white space made one space.
function(test_flatten variable)
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${${variable}}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# test_man_page(<page> <text variable>): the page formats with groff without
# a single warning and has the sections a reader looks for; its text goes to
# the variable for the page's own checks.
function(test_man_page page out)
  execute_process(COMMAND "${GROFF}" -man -ww -z "${page}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE text ERROR_VARIABLE text)
  get_filename_component(name "${page}" NAME)
  test_expect_equal("${status}:${text}" "0:" "groff -man -ww -z on man/${name}")
  file(READ "${page}" text)
  foreach(section NAME SYNOPSIS DESCRIPTION OUTPUT "\"EXIT STATUS\"" DIAGNOSTICS EXAMPLES
                  "\"SEE ALSO\"")
    test_expect_contains("${text}" "\n.SH ${section}\n" "section ${section} of the man page")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
