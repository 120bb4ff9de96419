# Writes the header of pcxarray_add_pictures(... HEADER <name.h> ...):
#   cmake -DHEADER=path -DNAME=name.h -DMANIFEST=list -DSTAMP=stamp -P this
# MANIFEST has a line per picture: the name it was given, its C source and
# its info file (the mode line of `cgapcx check`, or nothing). The C names
# are read from the sources, so they are exactly pcxarray's. The header is
# written only when its text changes; the stamp is always touched.
file(STRINGS "${MANIFEST}" lines)
string(MAKE_C_IDENTIFIER "${NAME}" guard)
string(TOUPPER "${guard}" guard)
string(REGEX REPLACE "^_+" "" guard "${guard}")
set(guard "PCXARRAY_${guard}")

set(text "/* ${NAME}: the pictures compiled in by pcxarray_add_pictures(). Made at
   build time; do not edit. */
#ifndef ${guard}
#define ${guard}

/* The arrays are far data on 16-bit DOS compilers, which know the keyword;
   elsewhere, the generated sources are compiled with far defined away. */
#ifndef PCXARRAY_FAR
#if defined(__TURBOC__) || defined(__BORLANDC__) || defined(M_I86) || \\
    (defined(_MSC_VER) && defined(_M_I86)) || (defined(__WATCOMC__) && defined(__I86__))
#define PCXARRAY_FAR far
#else
#define PCXARRAY_FAR
#endif
#endif
")

foreach(line IN LISTS lines)
  string(REPLACE "\t" ";" fields "${line}")
  list(GET fields 0 picture)
  list(GET fields 1 source)
  list(GET fields 2 info)
  file(STRINGS "${source}" first LIMIT_COUNT 1 REGEX "^int [A-Za-z0-9_]+_SIZE = ")
  string(REGEX REPLACE "^int ([A-Za-z0-9_]+)_SIZE = .*" "\\1" symbol "${first}")
  if(symbol STREQUAL "")
    message(FATAL_ERROR "${source}: no NAME_SIZE declaration in pcxarray's output")
  endif()
  file(READ "${info}" info_line)
  # A comment must not end early.
  string(REPLACE "*/" "* /" picture "${picture}")
  string(APPEND text "
/* ${picture} */
extern int ${symbol}_SIZE;
extern unsigned char PCXARRAY_FAR ${symbol}[];
")
  if(info_line MATCHES " mode=([0-9]+) colour_select=(0x[0-9A-Fa-f]+) .* description=(.*)$")
    string(APPEND text "/* ${CMAKE_MATCH_3} */
#define ${symbol}_CGA_MODE ${CMAKE_MATCH_1}
#define ${symbol}_CGA_COLOUR_SELECT ${CMAKE_MATCH_2}
")
  else()
    string(REGEX REPLACE "^none: " "" why "${info_line}")
    string(REPLACE "*/" "* /" why "${why}")
    string(APPEND text "/* No ${symbol}_CGA_MODE or ${symbol}_CGA_COLOUR_SELECT:
   ${why}. */
")
  endif()
endforeach()
string(APPEND text "
#endif
")

set(old "")
if(EXISTS "${HEADER}")
  file(READ "${HEADER}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${HEADER}" "${text}")
endif()
file(TOUCH "${STAMP}")
