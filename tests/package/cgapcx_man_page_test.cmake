# cgapcx's man page formats without a single warning, has the sections a
# reader looks for, and shows check's output in the shapes the tool prints.
include(${CMAKE_CURRENT_LIST_DIR}/test_support.cmake)
test_begin(cgapcx-man-page)
if(NOT GROFF)
  test_skip_unless_ci("groff is not installed")
  return()
endif()

test_man_page("${SOURCE_DIR}/man/cgapcx.1" text)
foreach(subcommand check make show header unpack sprites tiles)
  test_expect_contains("${text}" ".B cgapcx ${subcommand}\n" "the synopsis of ${subcommand}")
  # Every option that the subcommand's help lists, the man page names.
  test_run(help "${CGAPCX}" ${subcommand} --help)
  string(REGEX MATCHALL "--[a-z][a-z-]*" options "${help}")
  list(REMOVE_DUPLICATES options)
  list(REMOVE_ITEM options --help)
  foreach(option IN LISTS options)
    string(REPLACE "-" "\\-" escaped "${option}")
    test_expect_contains("${text}" "${escaped}" "${option} of ${subcommand} in the man page")
  endforeach()
endforeach()
test_expect_contains("${text}" "title.pcx: accepted: 320 x 200, 2 bits per pixel, 5520 data bytes\n"
                     "an accepted picture in the man page")
test_expect_contains("${text}" "title.pcx: mode 4, colour select 0x30: palette 1 high, background 0\n"
                     "the mode line in the man page")
foreach(option --list --name)
  string(REPLACE "-" "\\-" escaped "${option}")
  test_expect_contains("${text}" ".BI ${escaped} " "the ${option} option of header")
endforeach()
test_expect_contains("${text}" ".BR pcxarray (1)" "SEE ALSO of the man page")
test_end()
