# Writes the header of pcxarray_add_pictures(... HEADER <name.h> ...):
#   cmake -DCGAPCX=tool -DHEADER=path -DNAME=name.h -DMANIFEST=list -DSTAMP=stamp -P this
# MANIFEST has a line per picture: the name it was given and the CGA PCX
# picture that was converted. `cgapcx header` writes the text, the one
# writer of it; the header is replaced only when its text changes, so that
# nothing is compiled again for nothing. The stamp is always touched.
set(new "${HEADER}.new")
cmake_path(GET HEADER PARENT_PATH include_dir)
file(MAKE_DIRECTORY "${include_dir}")
execute_process(COMMAND "${CGAPCX}" header --list "${MANIFEST}" --name "${NAME}" "${new}"
                RESULT_VARIABLE status ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  file(REMOVE "${new}")
  string(STRIP "${out}" out)
  message(FATAL_ERROR "${NAME}: cgapcx header failed (exit status ${status}): ${out}")
endif()
file(COPY_FILE "${new}" "${HEADER}" ONLY_IF_DIFFERENT)
file(REMOVE "${new}")
file(TOUCH "${STAMP}")
