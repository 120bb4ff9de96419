# Builds the project in pictures/ against the installed package: PNG
# pictures made by cgapcx make with their options, a PCX picture, and the
# generated header with each picture's CGA mode. Checks that exactly what
# changed is built again (a PNG, an option, a tool), that the header is left
# alone while what it says holds, that it names far only for 16-bit DOS
# compilers, that a refused picture fails the build with cgapcx check's
# reasons and a PNG that cgapcx make turns down with make's.
include(${CMAKE_CURRENT_LIST_DIR}/test_support.cmake)
test_begin(pictures)

set(prefix "${WORK}/prefix")
test_run(ignored "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
file(COPY "${CMAKE_CURRENT_LIST_DIR}/pictures/" DESTINATION "${WORK}/src")
file(MAKE_DIRECTORY "${WORK}/src/art")
# Black, light cyan, light magenta and white: palette 1 high on black.
test_run(ignored "${WRITE_TEST_PNG}" src/art/title.png 320 200 0 11 13 15)
test_run(ignored "${WRITE_TEST_PNG}" src/art/sprites.png 640 200 0 14 0 14)
test_run(ignored "${WRITE_TEST_PICTURE}" src/art/LOGO.PCX accepted 10 193 255)
file(GLOB_RECURSE source_files RELATIVE "${WORK}/src" "${WORK}/src/*")
list(SORT source_files)

set(configure "${CMAKE_COMMAND}" -S "${WORK}/src" -B "${WORK}/build" -G "${GENERATOR}"
              -DCMAKE_BUILD_TYPE=Release "-DCMAKE_PREFIX_PATH=${prefix}")
if(MAKE_PROGRAM)
  list(APPEND configure "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
endif()
set(build "${CMAKE_COMMAND}" --build "${WORK}/build")
set(header "${WORK}/build/pcxarray/show_header/include/art/pictures.h")
# What the program prints, with the PNG pictures' sizes left out.
function(expect_shown title_select what)
  test_run(shown "${WORK}/build/show_header")
  string(REGEX REPLACE "(title|sprites) [0-9]+ bytes" "\\1 N bytes" shown "${shown}")
  test_expect_equal("${shown}" "title N bytes, mode 4, colour select ${title_select}
sprites N bytes, mode 6, colour select 0x0E
LOGO 3: 10 193 255, no mode
" "${what}")
endfunction()

# Options are checked when the project is configured.
test_run_fails(out ${configure} -DTITLE_PALETTE=7)
test_flatten(out)
test_expect_contains("${out}" "PALETTE for art/title.png is \"7\", must be one of auto, 0,"
                     "configuring with a palette cgapcx does not have")

# A mistyped option after a picture, and a MAP that is no COLOUR=VALUE.
test_run_fails(out ${configure} -DTITLE_PALETTE=1-high -DTITLE_EXTRA=DITHR)
test_flatten(out)
test_expect_contains("${out}" "DITHR after art/title.png is neither an option (MODE, PALETTE,"
                     "a mistyped option")
test_run_fails(out ${configure} -DTITLE_PALETTE=1-high "-DTITLE_EXTRA=MAP #30803=2")
test_flatten(out)
test_expect_contains("${out}" "MAP for art/title.png is \"#30803=2\", must be \"#RRGGBB=VALUE\""
                     "a MAP that is no COLOUR=VALUE")

test_run(ignored ${configure} -DTITLE_PALETTE=1-high -DTITLE_EXTRA=)
test_run(out ${build})
foreach(picture art/title.png art/sprites.png art/LOGO.PCX)
  test_expect_contains("${out}" "Converting ${picture}" "the first build")
endforeach()
expect_shown(0x30 "the pictures in the first build")
test_run(first "${WORK}/build/show_header")
string(REGEX MATCH "^title [0-9]+ bytes" title_size "${first}")
file(READ "${header}" text)
foreach(declaration "extern int title_SIZE;\nextern unsigned char PCXARRAY_FAR title[];\n"
                    "#define title_CGA_MODE 4\n#define title_CGA_COLOUR_SELECT 0x30\n"
                    "extern unsigned char PCXARRAY_FAR LOGO[];\n/* No LOGO_CGA_MODE")
  test_expect_contains("${text}" "${declaration}" "the generated header")
endforeach()

# The far macro, as compilers of both kinds see it.
file(STRINGS "${WORK}/build/CMakeCache.txt" compiler REGEX "^CMAKE_C_COMPILER:")
string(REGEX REPLACE "^[^=]*=" "" compiler "${compiler}")
foreach(case "far|-D__TURBOC__" "far|-D__BORLANDC__" "far|-D__WATCOMC__=1100;-D__I86__"
             "far|-DM_I86" "|-D__WATCOMC__=1100;-D__386__" "|-DNOTHING")
  string(REGEX REPLACE "[|].*" "" keyword "${case}")
  string(REGEX REPLACE "^[^|]*[|]" "" definitions "${case}")
  test_run(expanded "${compiler}" -E -P ${definitions} "${header}")
  string(REGEX REPLACE "[ \t]+" " " expanded "${expanded}")
  if(keyword)
    set(expected "extern unsigned char far title[];")
  else()
    set(expected "extern unsigned char title[];")
  endif()
  test_expect_contains("${expanded}" "${expected}" "the header with ${definitions}")
endforeach()

test_run(out ${build})
test_expect_lacks("${out}" "Converting" "a build with nothing changed")
test_expect_lacks("${out}" "Declaring" "a build with nothing changed")
test_expect_lacks("${out}" "Linking" "a build with nothing changed")

# A changed PNG in the same palette: only it is made again, and the program
# relinked; the header holds, so show_header.c is not compiled again.
file(TIMESTAMP "${header}" header_time "%s")
execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 1.1)
test_run(ignored "${WRITE_TEST_PNG}" src/art/title.png 320 200 0 11 13 15 0 11 13 15 0 11 13 15)
test_run(out ${build})
test_expect_contains("${out}" "Converting art/title.png" "the build after title.png changed")
test_expect_lacks("${out}" "sprites" "the build after title.png changed")
test_expect_lacks("${out}" "LOGO" "the build after title.png changed")
test_expect_lacks("${out}" "show_header.c" "the build after title.png changed")
file(TIMESTAMP "${header}" new_header_time "%s")
test_expect_equal("${new_header_time}" "${header_time}" "the header's time after title.png changed")
expect_shown(0x30 "the pictures after title.png changed")
test_run(second "${WORK}/build/show_header")
test_expect_lacks("${second}" "${title_size} bytes" "the title after title.png changed")

# A changed option makes its picture again, and the header says the new
# colour select.
test_run(ignored ${configure} -DTITLE_PALETTE=0)
test_run(out ${build})
test_expect_contains("${out}" "Converting art/title.png" "the build after PALETTE changed")
test_expect_lacks("${out}" "Converting art/sprites.png" "the build after PALETTE changed")
test_expect_lacks("${out}" "Converting art/LOGO.PCX" "the build after PALETTE changed")
expect_shown(0x00 "the pictures after PALETTE changed to 0")

# A new tool converts every picture again.
execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 1.1)
file(TOUCH "${prefix}/bin/pcxarray")
test_run(out ${build})
foreach(picture art/title.png art/sprites.png art/LOGO.PCX)
  test_expect_contains("${out}" "Converting ${picture}" "the build after a new pcxarray")
endforeach()

# A refused picture fails the build with what cgapcx check says of it.
test_run(ignored "${WRITE_TEST_PICTURE}" src/art/LOGO.PCX refused 10 193 255)
test_run_fails(out ${build})
test_flatten(out)
test_expect_contains("${out}" "${WORK}/src/art/LOGO.PCX: refused by pcxarray; cgapcx check says: ${WORK}/src/art/LOGO.PCX: manufacturer is 0, must be 10"
                     "the build with a refused picture")

# A PNG that cgapcx make turns down (a colour outside the mode's two, with
# EXACT) fails the build with its reason.
test_run(ignored "${WRITE_TEST_PICTURE}" src/art/LOGO.PCX accepted 10 193 255)
test_run(ignored "${WRITE_TEST_PNG}" src/art/sprites.png 640 200 0 4)
test_run_fails(out ${build})
test_flatten(out)
test_expect_contains("${out}" "${WORK}/src/art/sprites.png: cgapcx make failed"
                     "the build with a PNG in colours outside its mode")
test_expect_contains("${out}" "--exact" "the build with a PNG in colours outside its mode")

file(GLOB_RECURSE after RELATIVE "${WORK}/src" "${WORK}/src/*")
list(SORT after)
test_expect_equal("${after}" "${source_files}" "the project's source tree after the builds")
test_end()
