# pcxarray_add_pictures(<target> [HEADER <name.h>]
#                       <picture> [<option>...] [<picture> [<option>...]]...)
#
# Converts each picture into C source at build time and compiles the source
# into <target>. A picture named LOGO.PCX gives the symbols LOGO_SIZE and
# LOGO, exactly as `pcxarray LOGO.PCX` would. Relative picture names are
# taken from the current source directory.
#
# A .pcx or .PCX picture goes to pcxarray as it is. A .png picture is first
# made into a CGA PCX by `cgapcx make`, with the options that follow it,
# each applying to the picture just before it:
#   MODE 320|640|auto            PALETTE 0|0-high|1|1-high|2|2-high|auto
#   BACKGROUND 0..15|auto        FOREGROUND 0..15|auto
#   DITHER none|ordered|floyd-steinberg|atkinson|best
#   EXACT                        FIT
#   MAP "#RRGGBB=VALUE"          (repeatable: a colour of flat art to pixel
#                                value 0..3, 0..1 at 640)
# The made PCX is kept as <build dir>/pcxarray/<target>/NAME.pcx, for
# `cgapcx show`.
#
# HEADER <name.h> writes a header of that name on <target>'s include path
# that declares every picture of the call:
#   extern int NAME_SIZE;
#   extern unsigned char PCXARRAY_FAR NAME[];
#   #define NAME_CGA_MODE 4
#   #define NAME_CGA_COLOUR_SELECT 0x30
# PCXARRAY_FAR is far on 16-bit DOS compilers and empty elsewhere. The mode
# and the colour-select value are what `cgapcx check` reads from the
# picture's colour map; a picture whose map holds no CGA palette gets a
# comment saying so instead, so only code that uses its mode fails.
# `cgapcx header` writes it, as it writes one for a picture outside CMake.
#
# pcxarray writes beside its input, so each PCX picture is copied into the
# binary directory first and the source tree stays clean. A picture that
# pcxarray refuses fails the build with what `cgapcx check` says about it.
# A changed picture, a changed option or a rebuilt tool converts again; the
# header is rewritten only when what it says changes.
#
# Call it in the directory that creates <target>: a custom command's output
# only becomes a source of targets made in that same directory.
include_guard(GLOBAL)
include(CheckSourceCompiles)

# Writes a file only when its text changes, so that what depends on it is
# not rebuilt for nothing.
function(pcxarray_write_if_changed path text)
  if(EXISTS "${path}")
    file(READ "${path}" old_text)
    if(old_text STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${text}")
endfunction()

# The output name as pcxarray forms it from a file name (no directory): the
# name up to its first space, full stop or line feed after any that lead it;
# held to tests/tools/base_names.txt with pcxarray's own rule.
function(pcxarray_base_name file_name out)
  string(REGEX MATCH "^[ .\n]*[^ .\n]*" base_name "${file_name}")
  if(base_name MATCHES "^[ .\n]*$")
    set(base_name "${file_name}")
  endif()
  set(${out} "${base_name}" PARENT_SCOPE)
endfunction()

# The options of `cgapcx make` and the values each takes, in the caller's
# scope; EXACT and FIT take none. cgapcx sprites and tiles take the same
# colour options.
macro(pcxarray_make_option_values)
  set(make_options MODE PALETTE BACKGROUND FOREGROUND DITHER EXACT FIT MAP)
  set(MODE_values auto 320 640)
  set(PALETTE_values auto 0 0-high 1 1-high 2 2-high)
  set(BACKGROUND_values auto 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15)
  set(FOREGROUND_values ${BACKGROUND_values})
  set(DITHER_values none ordered floyd-steinberg atkinson best)
endmacro()

function(pcxarray_add_pictures target)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "pcxarray_add_pictures: no target named ${target}")
  endif()
  get_target_property(target_dir ${target} SOURCE_DIR)
  if(NOT target_dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    message(FATAL_ERROR "pcxarray_add_pictures: call it in ${target_dir}, "
                        "where ${target} is created")
  endif()
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  if(NOT C IN_LIST languages)
    message(FATAL_ERROR "pcxarray_add_pictures: the generated sources are C; "
                        "enable C in project() or with enable_language(C)")
  endif()

  # The arrays are declared far, which only 16-bit DOS compilers know; on
  # any other compiler the keyword is defined away.
  check_source_compiles(C "unsigned char far pcxarray_probe[1] = {0};
int main(void) { return pcxarray_probe[0]; }" PCXARRAY_C_HAS_FAR)

  pcxarray_make_option_values()

  set(script_dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set(work_dir ${CMAKE_CURRENT_BINARY_DIR}/pcxarray/${target})
  set(have_cgapcx FALSE)
  if(TARGET pcxarray::cgapcx)
    set(have_cgapcx TRUE)
  endif()

  # The arguments: HEADER first, then pictures, each with its options.
  set(header)
  set(pictures)
  set(arguments ${ARGN})
  list(LENGTH arguments count)
  set(i 0)
  while(i LESS count)
    list(GET arguments ${i} word)
    math(EXPR i "${i} + 1")
    if(word STREQUAL "HEADER")
      if(header OR pictures OR i EQUAL count)
        message(FATAL_ERROR "pcxarray_add_pictures: HEADER <name.h> comes once, "
                            "before the pictures")
      endif()
      list(GET arguments ${i} header)
      math(EXPR i "${i} + 1")
    elseif(word IN_LIST make_options)
      if(NOT pictures)
        message(FATAL_ERROR "pcxarray_add_pictures: ${word} comes after the PNG "
                            "picture it is for")
      endif()
      list(LENGTH pictures n)
      math(EXPR last "${n} - 1")
      if(NOT picture_${last}_kind STREQUAL "png")
        message(FATAL_ERROR "pcxarray_add_pictures: ${word} is an option of cgapcx make, "
                            "for a PNG picture; ${picture_${last}} is used as it is")
      endif()
      string(TOLOWER "${word}" option)
      if(word STREQUAL "EXACT" OR word STREQUAL "FIT")
        list(APPEND picture_${last}_options --${option})
      else()
        if(i EQUAL count)
          set(value "")
        else()
          list(GET arguments ${i} value)
        endif()
        if(word STREQUAL "MAP")
          if(NOT value MATCHES "^#[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]=[0-3]$")
            message(FATAL_ERROR "pcxarray_add_pictures: MAP for ${picture_${last}} is "
                                "\"${value}\", must be \"#RRGGBB=VALUE\" with VALUE 0..3")
          endif()
        elseif(NOT value IN_LIST ${word}_values)
          list(JOIN ${word}_values ", " allowed)
          message(FATAL_ERROR "pcxarray_add_pictures: ${word} for ${picture_${last}} is "
                              "\"${value}\", must be one of ${allowed}")
        endif()
        math(EXPR i "${i} + 1")
        list(APPEND picture_${last}_options --${option} ${value})
      endif()
    else()
      # A word of capitals with no extension, after a picture, is a mistyped
      # option far more likely than a picture.
      cmake_path(GET word EXTENSION LAST_ONLY extension)
      if(pictures AND extension STREQUAL "" AND word MATCHES "^[A-Z_]+$")
        list(GET pictures -1 previous)
        list(JOIN make_options ", " allowed)
        message(FATAL_ERROR "pcxarray_add_pictures: ${word} after ${previous} is neither "
                            "an option (${allowed}) nor a picture (NAME.png or NAME.PCX)")
      endif()
      list(LENGTH pictures n)
      list(APPEND pictures "${word}")
      set(picture_${n} "${word}")
      cmake_path(GET word EXTENSION LAST_ONLY extension)
      string(TOLOWER "${extension}" extension)
      if(extension STREQUAL ".png")
        set(picture_${n}_kind png)
        if(NOT have_cgapcx)
          message(FATAL_ERROR "pcxarray_add_pictures: ${word} is a PNG, which needs "
                              "cgapcx to become a CGA picture, and this pcxarray was "
                              "built without it (PCXARRAY_CGAPCX=OFF)")
        endif()
      else()
        set(picture_${n}_kind pcx)
      endif()
      set(picture_${n}_options)
    endif()
  endwhile()

  set(tools pcxarray::pcxarray $<TARGET_FILE:pcxarray::pcxarray>)
  set(cgapcx_file "")
  if(have_cgapcx)
    list(APPEND tools pcxarray::cgapcx $<TARGET_FILE:pcxarray::cgapcx>)
    set(cgapcx_file $<TARGET_FILE:pcxarray::cgapcx>)
  endif()

  # Earlier calls for the same target share its work directory.
  get_target_property(converted ${target} PCXARRAY_CONVERTED)
  if(NOT converted)
    set(converted)
  endif()
  set(outputs)
  set(manifest "")
  list(LENGTH pictures count)
  set(n 0)
  while(n LESS count)
    set(picture "${picture_${n}}")
    set(kind ${picture_${n}_kind})
    cmake_path(ABSOLUTE_PATH picture BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
               NORMALIZE OUTPUT_VARIABLE picture_path)
    cmake_path(GET picture_path FILENAME file_name)
    pcxarray_base_name("${file_name}" base_name)
    set(output ${work_dir}/${base_name}.c)
    if(output IN_LIST outputs OR output IN_LIST converted)
      message(FATAL_ERROR "pcxarray_add_pictures: two pictures of ${target} "
                          "would both become ${base_name}.c")
    endif()
    list(APPEND outputs ${output})
    set(arguments -DPCXARRAY=$<TARGET_FILE:pcxarray::pcxarray> -DCGAPCX=${cgapcx_file}
                  -DPICTURE=${picture_path} -DOUTPUT=${output})
    # The CGA PCX picture that is converted, which the header describes.
    set(converted_picture ${picture_path})
    set(depends ${picture_path} ${tools} ${script_dir}/pcxarray_convert.cmake)
    if(kind STREQUAL "png")
      # The options go through a file, rewritten only when they change, so
      # that a changed option converts again with every generator.
      set(options_file ${work_dir}/${base_name}.options)
      list(JOIN picture_${n}_options "\n" options_text)
      pcxarray_write_if_changed(${options_file} "${options_text}\n")
      set(converted_picture ${work_dir}/${base_name}.pcx)
      list(APPEND arguments -DMADE=${converted_picture} -DOPTIONS=${options_file})
      list(APPEND depends ${options_file})
      set(comment "Converting ${picture} to C with cgapcx make and pcxarray")
    else()
      list(APPEND arguments -DCOPY=${work_dir}/${file_name})
      set(comment "Converting ${picture} to C with pcxarray")
    endif()
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} ${arguments} -P ${script_dir}/pcxarray_convert.cmake
      DEPENDS ${depends}
      COMMENT "${comment}"
      VERBATIM)
    if(NOT PCXARRAY_C_HAS_FAR)
      set_property(SOURCE ${output} APPEND PROPERTY COMPILE_DEFINITIONS far=)
    endif()
    string(APPEND manifest "${picture}\t${converted_picture}\n")
    math(EXPR n "${n} + 1")
  endwhile()
  target_sources(${target} PRIVATE ${outputs})
  set_property(TARGET ${target} APPEND PROPERTY PCXARRAY_CONVERTED ${outputs})

  if(header)
    if(NOT have_cgapcx)
      message(FATAL_ERROR "pcxarray_add_pictures: HEADER ${header} is written by cgapcx "
                          "header, and this pcxarray was built without cgapcx "
                          "(PCXARRAY_CGAPCX=OFF)")
    endif()
    set(include_dir ${work_dir}/include)
    set(header_path ${include_dir}/${header})
    get_target_property(headers ${target} PCXARRAY_HEADERS)
    if(headers AND header_path IN_LIST headers)
      message(FATAL_ERROR "pcxarray_add_pictures: ${target} has a header ${header} already")
    endif()
    set_property(TARGET ${target} APPEND PROPERTY PCXARRAY_HEADERS ${header_path})
    string(MAKE_C_IDENTIFIER "${header}" stem)
    set(manifest_file ${work_dir}/${stem}.pictures)
    set(stamp ${work_dir}/${stem}.stamp)
    pcxarray_write_if_changed(${manifest_file} "${manifest}")
    # The stamp is always touched and the header only written when it
    # changes, so a new picture that keeps its mode recompiles nothing else.
    add_custom_command(
      OUTPUT ${stamp}
      BYPRODUCTS ${header_path}
      COMMAND ${CMAKE_COMMAND} -DCGAPCX=${cgapcx_file} -DHEADER=${header_path} -DNAME=${header}
              -DMANIFEST=${manifest_file} -DSTAMP=${stamp}
              -P ${script_dir}/pcxarray_header.cmake
      DEPENDS ${outputs} ${manifest_file} ${tools} ${script_dir}/pcxarray_header.cmake
      COMMENT "Declaring the pictures of ${target} in ${header}"
      VERBATIM)
    target_sources(${target} PRIVATE ${stamp} ${header_path})
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${include_dir}>)
  endif()
endfunction()
