# The GNU Make rules from README.md, which the man page shows too, convert
# .pcx and .PCX pictures, make .png pictures into PCX with cgapcx first, do
# nothing while they are unchanged, convert a changed one again and fail on
# a refused one with what cgapcx check says, without leaving a .c behind;
# and write a picture's header with cgapcx header.
include(${CMAKE_CURRENT_LIST_DIR}/test_support.cmake)
test_begin(make-rule)
if(NOT MAKE)
  test_skip_unless_ci("GNU Make is not installed")
  return()
endif()

file(READ "${SOURCE_DIR}/README.md" readme)
string(FIND "${readme}" "```make\n" start)
if(start EQUAL -1)
  test_fail("README.md has no ```make block")
endif()
math(EXPR start "${start} + 8")
string(SUBSTRING "${readme}" ${start} -1 rule)
string(FIND "${rule}" "```" end)
string(SUBSTRING "${rule}" 0 ${end} rule)

file(READ "${SOURCE_DIR}/man/pcxarray.1" page)
string(REPLACE "\\-" "-" page "${page}")
string(REPLACE "\\&" "" page "${page}")
# The rule has semicolons of its own, which a CMake list would split at.
string(REPLACE ";" "<semicolon>" rule_lines "${rule}")
string(REPLACE "\n" ";" rule_lines "${rule_lines}")
foreach(line IN LISTS rule_lines)
  string(REPLACE "<semicolon>" ";" line "${line}")
  if(NOT line STREQUAL "")
    test_expect_contains("${page}" "\n${line}\n" "the man page's copy of README.md's Make rule")
  endif()
endforeach()

file(WRITE "${WORK}/Makefile" "${rule}\nall: LOGO.c art/title.c\n")
# The rules name the tools where README.md installs them; here they are the
# ones just built.
file(MAKE_DIRECTORY "${WORK}/art")
test_run(ignored "${WRITE_TEST_PICTURE}" LOGO.PCX accepted 10 193 255)
test_run(ignored "${WRITE_TEST_PICTURE}" art/title.pcx accepted 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16)
set(make "${MAKE}" "PCXARRAY=${PCXARRAY}" "CGAPCX=${CGAPCX}")

test_run(ignored ${make})
test_expect_file("${WORK}/LOGO.c" "int LOGO_SIZE = 3 ;\r\n\r\nunsigned char far LOGO[3]={\r\n 10, 193, 255};"
                  "LOGO.c from LOGO.PCX")
test_expect_file("${WORK}/art/title.c" "int title_SIZE = 17 ;\r\n\r\nunsigned char far title[17]={\r\n\
  0,   1,   2,   3,   4,   5,   6,   7,   8,   9,  10,  11,  12,  13,  14,  15,  16};\r\n"
                 "art/title.c from art/title.pcx")
test_run(ignored ${make} -q)

test_run(ignored "${WRITE_TEST_PICTURE}" LOGO.PCX accepted 7)
test_run(out ${make})
test_expect_lacks("${out}" "title" "make after only LOGO.PCX changed")
test_expect_file("${WORK}/LOGO.c" "int LOGO_SIZE = 1 ;\r\n\r\nunsigned char far LOGO[1]={\r\n  7};"
                  "LOGO.c after LOGO.PCX changed")

# A picture that turns refused must not keep its earlier source.
test_run(ignored "${WRITE_TEST_PICTURE}" bad.pcx accepted 1)
test_run(ignored ${make} bad.c)
test_run(ignored "${WRITE_TEST_PICTURE}" bad.pcx refused 1)
test_run_fails(out ${make} bad.c)
test_flatten(out)
if(CGAPCX)
  test_expect_contains("${out}" "bad.pcx: manufacturer is 0, must be 10"
                       "make on a refused picture")
endif()
if(EXISTS "${WORK}/bad.c")
  test_fail("bad.c is left after bad.pcx was refused")
endif()

if(NOT CGAPCX)
  test_end()
  return()
endif()
# A PNG becomes a PCX, kept, with the flags given, and then C source.
test_run(ignored "${WRITE_TEST_PNG}" art/sprites.png 640 200 0 14)
test_run(ignored ${make} art/sprites.c "CGAPCX_FLAGS=--mode 640 --foreground 14")
test_run(checked "${CGAPCX}" check art/sprites.pcx)
test_expect_contains("${checked}" "art/sprites.pcx: mode 6, colour select 0x0E: foreground 14"
                     "cgapcx check on the PCX that make made")
test_expect_file_starts("${WORK}/art/sprites.c" "int sprites_SIZE = "
                        "art/sprites.c made from art/sprites.png")
test_run(ignored ${make} -q art/sprites.c)
# And its header, with the mode and colour the made PCX says.
test_run(ignored ${make} art/sprites.h)
file(READ "${WORK}/art/sprites.h" header)
test_expect_contains("${header}" "\n/* art/sprites.pcx */\nextern int sprites_SIZE;\n\
extern unsigned char PCXARRAY_FAR sprites[];\n/* foreground 14 */\n#define sprites_CGA_MODE 6\n\
#define sprites_CGA_COLOUR_SELECT 0x0E\n" "art/sprites.h made by the header rule")
test_run(ignored ${make} -q art/sprites.h)
test_end()
