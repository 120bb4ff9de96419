# pcxarray_add_pictures(<target> <picture>...)
#
# Converts each PCX picture into C source at build time and compiles the
# source into <target>. A picture named LOGO.PCX gives the symbols LOGO_SIZE
# and LOGO, exactly as `pcxarray LOGO.PCX` would. Relative picture names are
# taken from the current source directory. pcxarray writes beside its input,
# so each picture is copied into the binary directory first and the source
# tree stays clean. A picture that pcxarray refuses fails the build with a
# message that names it.
#
# Call it in the directory that creates <target>: a custom command's output
# only becomes a source of targets made in that same directory.
include_guard(GLOBAL)
include(CheckSourceCompiles)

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

  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/pcxarray_convert.cmake)
  set(work_dir ${CMAKE_CURRENT_BINARY_DIR}/pcxarray/${target})

  # Earlier calls for the same target share its work directory.
  get_target_property(converted ${target} PCXARRAY_CONVERTED)
  if(NOT converted)
    set(converted)
  endif()
  set(outputs)
  foreach(picture IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH picture BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
               NORMALIZE OUTPUT_VARIABLE picture_path)
    cmake_path(GET picture_path FILENAME file_name)
    # The output name as pcxarray forms it: the file name up to its first
    # space, full stop or line feed after any that lead it, plus ".c".
    string(REGEX MATCH "^[ .\n]*[^ .\n]*" base_name "${file_name}")
    if(base_name MATCHES "^[ .\n]*$")
      set(base_name "${file_name}")
    endif()
    set(output ${work_dir}/${base_name}.c)
    if(output IN_LIST outputs OR output IN_LIST converted)
      message(FATAL_ERROR "pcxarray_add_pictures: two pictures of ${target} "
                          "would both become ${base_name}.c")
    endif()
    list(APPEND outputs ${output})

    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DPCXARRAY=$<TARGET_FILE:pcxarray::pcxarray>
              -DPICTURE=${picture_path} -DCOPY=${work_dir}/${file_name} -DOUTPUT=${output}
              -P ${script}
      # A rebuilt tool converts again too.
      DEPENDS ${picture_path} pcxarray::pcxarray ${script}
      COMMENT "Converting ${picture} to C with pcxarray"
      VERBATIM)
    if(NOT PCXARRAY_C_HAS_FAR)
      set_property(SOURCE ${output} APPEND PROPERTY COMPILE_DEFINITIONS far=)
    endif()
  endforeach()
  target_sources(${target} PRIVATE ${outputs})
  set_property(TARGET ${target} APPEND PROPERTY PCXARRAY_CONVERTED ${outputs})
endfunction()
