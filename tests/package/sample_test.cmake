# The sample picture is what its generator makes, pcxarray accepts it, and
# the excerpt in docs/tools.md is the start of what pcxarray writes for it.
include(${CMAKE_CURRENT_LIST_DIR}/test_support.cmake)
test_begin(sample)

test_run(ignored "${MAKE_TESTCARD}" "${WORK}/testcard.pcx")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/testcard.pcx"
                        "${SOURCE_DIR}/examples/testcard.pcx" RESULT_VARIABLE differs)
if(differs)
  test_fail("examples/testcard.pcx is not what examples/make_testcard.cpp draws")
endif()

test_run(ignored "${PCXARRAY}" "${WORK}/testcard.pcx")
if(NOT EXISTS "${WORK}/testcard.c")
  test_fail("pcxarray refused examples/testcard.pcx")
endif()
file(SIZE "${SOURCE_DIR}/examples/testcard.pcx" picture_size)
math(EXPR data_size "${picture_size} - 128")
test_expect_file_starts("${WORK}/testcard.c" "int testcard_SIZE = ${data_size} ;\r\n\r\nunsigned char far testcard[${data_size}]={\r\n"
                        "declarations for the sample")
file(READ "${WORK}/testcard.c" source)

# docs/tools.md shows the declarations and the first two lines of values;
# the CRs are gone already, as file(READ) drops them.
string(REGEX MATCH "^[^\n]*\n[^\n]*\n[^\n]*\n[^\n]*\n[^\n]*\n" excerpt "${source}")
file(READ "${SOURCE_DIR}/docs/tools.md" readme)
# The listing's lines end in a space, which editors like to trim.
string(REGEX REPLACE " +\n" "\n" excerpt "${excerpt}")
string(REGEX REPLACE " +\n" "\n" readme "${readme}")
string(FIND "${readme}" "${excerpt}" at)
if(at EQUAL -1)
  test_fail("docs/tools.md does not show the start of the sample's C source:\n${excerpt}")
endif()
test_end()
