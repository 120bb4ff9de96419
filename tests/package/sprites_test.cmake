# Builds the project in sprites/ against the installed package: a sprite
# sheet and a tile map through pcxarray_add_sprites() and
# pcxarray_add_tiles(), drawn on the host. Checks what the records hold,
# that a build with nothing changed makes nothing, that a changed PNG or a
# changed option makes only its own source again, and that a sheet cgapcx
# refuses fails the build with its reason.
include(${CMAKE_CURRENT_LIST_DIR}/test_support.cmake)
test_begin(sprites)

set(prefix "${WORK}/prefix")
test_run(ignored "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
file(COPY "${CMAKE_CURRENT_LIST_DIR}/sprites/" DESTINATION "${WORK}/src")
file(MAKE_DIRECTORY "${WORK}/src/art")
# Bands of black, light cyan, light magenta and white: palette 1 high.
test_run(ignored "${WRITE_TEST_PNG}" src/art/hero.png 64 16 0 11 13 15)
test_run(ignored "${WRITE_TEST_PNG}" src/art/level.png 64 16 0 11 13 15)

set(configure "${CMAKE_COMMAND}" -S "${WORK}/src" -B "${WORK}/build" -G "${GENERATOR}"
              -DCMAKE_BUILD_TYPE=Release "-DCMAKE_PREFIX_PATH=${prefix}")
if(MAKE_PROGRAM)
  list(APPEND configure "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
endif()
set(build "${CMAKE_COMMAND}" --build "${WORK}/build")

test_run(ignored ${configure})
test_run(out ${build})
test_expect_contains("${out}" "Making hero.h" "the first build")
test_expect_contains("${out}" "Making level.h" "the first build")
# Frame 3 is white (value 3) at x = 66: the low half of byte 16; the map
# is the bands, 16 pixels (4 bytes) each.
test_run(shown "${WORK}/build/show_art")
test_expect_equal("${shown}" "hero: 4 frames, 2560 bytes, mode 4, colour select 0x30
level: 8 x 2 entries, 4 tiles, mode 4
drawn: 0 0, bytes 0 170 15
" "the records the first build made")

test_run(out ${build})
test_expect_lacks("${out}" "Making" "a build with nothing changed")
test_expect_lacks("${out}" "Linking" "a build with nothing changed")

# A changed PNG makes its own source again.
execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 1.1)
test_run(ignored "${WRITE_TEST_PNG}" src/art/level.png 64 16 15 13 11 0)
test_run(out ${build})
test_expect_contains("${out}" "Making level.h" "the build after level.png changed")
test_expect_lacks("${out}" "Making hero.h" "the build after level.png changed")
test_run(shown "${WORK}/build/show_art")
test_expect_contains("${shown}" "drawn: 0 0, bytes 255 85 15" "the map after level.png changed")

# A changed option makes its own source again.
test_run(ignored ${configure} -DHERO_FRAMES=2)
test_run(out ${build})
test_expect_contains("${out}" "Making hero.h" "the build after FRAMES changed")
test_expect_lacks("${out}" "Making level.h" "the build after FRAMES changed")
test_run(shown "${WORK}/build/show_art")
test_expect_contains("${shown}" "hero: 2 frames, 1280 bytes" "the sprite after FRAMES changed")

# A sheet that is not a whole number of cells fails the build with why.
test_run(ignored "${WRITE_TEST_PNG}" src/art/hero.png 60 16 0 11 13 15)
test_run_fails(out ${build})
test_flatten(out)
test_expect_contains("${out}" "hero.png: 60 x 16 is not a whole number of cells of 16 x 16"
                     "the build with a sheet of broken cells")
test_end()
