# Runs pcxarray on a copy of one picture for pcxarray_add_pictures():
#   cmake -DPCXARRAY=tool -DPICTURE=picture -DCOPY=copy -DOUTPUT=source -P this
# pcxarray says nothing and exits 0 when it refuses a picture, so success is
# judged by the output being there. The old output goes first: a refused
# picture leaves an older output alone, which must not pass for a new one.
file(REMOVE "${OUTPUT}")
cmake_path(GET COPY PARENT_PATH work_dir)
file(MAKE_DIRECTORY "${work_dir}")
file(COPY_FILE "${PICTURE}" "${COPY}")
execute_process(COMMAND "${PCXARRAY}" "${COPY}" RESULT_VARIABLE status
                ERROR_VARIABLE message)
file(REMOVE "${COPY}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PICTURE}: pcxarray failed (exit status ${status}): ${message}")
endif()
if(NOT EXISTS "${OUTPUT}")
  message(FATAL_ERROR "${PICTURE}: refused by pcxarray: not a PCX picture in a "
                      "CGA layout (320 x 200 at 2 bits or 640 x 200 at 1 bit per pixel)")
endif()
