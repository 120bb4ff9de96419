# Converts one picture for pcxarray_add_pictures():
#   cmake -DPCXARRAY=tool -DCGAPCX=tool-or-empty -DPICTURE=picture
#         -DOUTPUT=source
#         (-DCOPY=copy | -DMADE=made.pcx -DOPTIONS=options-file) -P this
# A PCX picture is copied to COPY, as pcxarray writes beside its input; a PNG
# is made into the CGA PCX MADE by `cgapcx make` with the options in
# OPTIONS, one argument a line.
#
# pcxarray says nothing and exits 0 when it refuses a picture, so success is
# judged by the output being there, and `cgapcx check` tells why it is not.
# The old output goes first: a refused picture leaves an older output alone,
# which must not pass for a new one.
file(REMOVE "${OUTPUT}")
cmake_path(GET OUTPUT PARENT_PATH work_dir)
file(MAKE_DIRECTORY "${work_dir}")

if(DEFINED MADE)
  file(REMOVE "${MADE}")
  file(STRINGS "${OPTIONS}" options)
  execute_process(COMMAND "${CGAPCX}" make "${PICTURE}" "${MADE}" ${options}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0 OR NOT EXISTS "${MADE}")
    message("${out}")
    message(FATAL_ERROR "${PICTURE}: cgapcx make failed (exit status ${status})")
  endif()
  set(input "${MADE}")
else()
  file(COPY_FILE "${PICTURE}" "${COPY}")
  set(input "${COPY}")
endif()

execute_process(COMMAND "${PCXARRAY}" "${input}" RESULT_VARIABLE status
                ERROR_VARIABLE message)
if(DEFINED COPY)
  file(REMOVE "${COPY}")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PICTURE}: pcxarray failed (exit status ${status}): ${message}")
endif()

# Named as the user named it, unless it is the one cgapcx made.
set(checked "${PICTURE}")
if(DEFINED MADE)
  set(checked "${MADE}")
endif()
if(NOT EXISTS "${OUTPUT}")
  if(CGAPCX)
    execute_process(COMMAND "${CGAPCX}" check "${checked}"
                    OUTPUT_VARIABLE why ERROR_VARIABLE why)
    string(STRIP "${why}" why)
    message("${PICTURE}: refused by pcxarray; cgapcx check says:\n${why}")
  else()
    message("${PICTURE}: refused by pcxarray (cgapcx, which would say why, was not built)")
  endif()
  message(FATAL_ERROR "${PICTURE}: refused by pcxarray")
endif()

if(CGAPCX)
  execute_process(COMMAND "${CGAPCX}" check "${checked}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  # Accepted, but with data or colours that will not show as drawn: say so,
  # as pcxarray converts it all the same.
  if(NOT status EQUAL 0)
    string(STRIP "${out}" out)
    message("${PICTURE}: converted, but cgapcx check says:\n${out}")
  endif()
endif()
