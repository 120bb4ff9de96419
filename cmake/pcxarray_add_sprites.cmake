# pcxarray_add_sprites(<target> HEADER <name.h> <sheet> CELL <W>x<H>
#                      [NAME <name>] [FRAMES <n>] [KEY #RRGGBB] [<option>...])
# pcxarray_add_tiles(<target> HEADER <name.h> <map> TILE <W>x<H>
#                    [NAME <name>] [<option>...])
#
# Cuts a sprite sheet into frames (`cgapcx sprites`) or a map into tiles
# (`cgapcx tiles`) at build time and compiles the C source, a cga_sprite
# or cga_tilemap record named NAME (by default the C name pcxarray would
# give the picture: its name up to its first full stop), into <target>. HEADER <name.h> is the header that
# declares it, on <target>'s include path, with NAME_CGA_MODE and
# NAME_CGA_COLOUR_SELECT; it includes "cga_sprite.h", which linking
# pcxarray::cga provides. The options are those of `cgapcx make`, but for
# FIT and MODE auto:
#   MODE 320|640                 PALETTE 0|0-high|1|1-high|2|2-high|auto
#   BACKGROUND 0..15|auto        FOREGROUND 0..15|auto
#   DITHER none|ordered|floyd-steinberg|atkinson      EXACT
# A preview PNG of what was packed is kept as
# <build dir>/pcxarray/<target>/<name>.png. A changed picture, a changed
# option or a rebuilt cgapcx makes the source again.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/pcxarray_add_pictures.cmake)

function(pcxarray_add_sprites target)
  pcxarray_add_art(sprites ${target} ${ARGN})
endfunction()

function(pcxarray_add_tiles target)
  pcxarray_add_art(tiles ${target} ${ARGN})
endfunction()

# The options of one call as cgapcx's arguments, in `arguments`.
function(pcxarray_art_arguments command function)
  pcxarray_make_option_values()
  list(REMOVE_ITEM make_options FIT)
  list(REMOVE_ITEM MODE_values auto)
  set(size_option CELL)
  set(own NAME FRAMES KEY)
  if(command STREQUAL "tiles")
    set(size_option TILE)
    set(own NAME)
  endif()
  set(out)
  set(words ${ARGN})
  list(LENGTH words count)
  set(i 0)
  while(i LESS count)
    list(GET words ${i} word)
    math(EXPR i "${i} + 1")
    if(word STREQUAL "EXACT")
      list(APPEND out --exact)
      continue()
    endif()
    if(NOT word IN_LIST make_options AND NOT word IN_LIST own AND NOT word STREQUAL size_option)
      message(FATAL_ERROR "${function}: ${word} is not an option; it takes ${size_option}, "
                          "${own} and the options of cgapcx ${command}")
    endif()
    if(i EQUAL count)
      message(FATAL_ERROR "${function}: ${word} takes a value")
    endif()
    list(GET words ${i} value)
    math(EXPR i "${i} + 1")
    if(DEFINED ${word}_values AND NOT value IN_LIST ${word}_values)
      list(JOIN ${word}_values ", " allowed)
      message(FATAL_ERROR "${function}: ${word} is \"${value}\", must be one of ${allowed}")
    endif()
    string(TOLOWER "${word}" option)
    list(APPEND out --${option} ${value})
  endwhile()
  if(NOT ARGN MATCHES "(^|;)${size_option};")
    message(FATAL_ERROR "${function}: ${size_option} <W>x<H> is needed")
  endif()
  set(arguments ${out} PARENT_SCOPE)
endfunction()

function(pcxarray_add_art command target)
  set(function pcxarray_add_${command})
  if(command STREQUAL "tiles")
    set(function pcxarray_add_tiles)
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "${function}: no target named ${target}")
  endif()
  if(NOT TARGET pcxarray::cgapcx)
    message(FATAL_ERROR "${function}: needs cgapcx, and this pcxarray was built without it")
  endif()
  set(words ${ARGN})
  list(LENGTH words count)
  if(count LESS 3 OR NOT ARGV2 STREQUAL "HEADER")
    message(FATAL_ERROR "${function}: HEADER <name.h> and the picture come first")
  endif()
  list(GET words 1 header)
  list(GET words 2 picture)
  list(SUBLIST words 3 -1 options)
  if(NOT header MATCHES "\\.h$")
    message(FATAL_ERROR "${function}: HEADER ${header} must end in .h")
  endif()
  pcxarray_art_arguments(${command} ${function} ${options})
  if(NOT arguments MATCHES "(^|;)--name;")
    cmake_path(GET picture FILENAME file_name)
    pcxarray_base_name("${file_name}" name)
    string(MAKE_C_IDENTIFIER "${name}" name)
    list(APPEND arguments --name ${name})
  endif()

  cmake_path(ABSOLUTE_PATH picture BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE
             OUTPUT_VARIABLE picture_path)
  set(work_dir ${CMAKE_CURRENT_BINARY_DIR}/pcxarray/${target})
  set(include_dir ${work_dir}/include)
  string(REGEX REPLACE "\\.h$" "" stem "${header}")
  set(source ${include_dir}/${stem}.c)
  set(header_path ${include_dir}/${header})
  set(preview ${work_dir}/${stem}.png)
  # The options go through a file, rewritten only when they change, so that
  # a changed option makes the source again with every generator.
  set(options_file ${work_dir}/${stem}.${command})
  list(JOIN arguments "\n" options_text)
  file(MAKE_DIRECTORY ${include_dir})
  pcxarray_write_if_changed(${options_file} "${options_text}\n")
  add_custom_command(
    OUTPUT ${source} ${header_path}
    BYPRODUCTS ${preview}
    COMMAND pcxarray::cgapcx ${command} ${picture_path} ${source} ${arguments}
            --preview ${preview}
    DEPENDS ${picture_path} pcxarray::cgapcx $<TARGET_FILE:pcxarray::cgapcx> ${options_file}
    COMMENT "Making ${header} and its source from ${picture} with cgapcx ${command}"
    VERBATIM)
  target_sources(${target} PRIVATE ${source} ${header_path})
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${include_dir}>)
endfunction()
