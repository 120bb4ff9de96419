# A CMake toolchain for bcc, the 8086 C compiler of the ELKS tools (Debian:
# bcc, bin86, elks-libc), making DOS .COM programs:
#   cmake -DCMAKE_TOOLCHAIN_FILE=.../bcc-toolchain.cmake ...
# CMake does not know bcc, so the rules to compile and link are given here;
# a .COM program holds code and data in one 64 KiB segment.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i86)
find_program(BCC bcc REQUIRED DOC "bcc, the 8086 C compiler (Debian: bcc, bin86, elks-libc)")
set(CMAKE_C_COMPILER ${BCC})
# Its identification and test programs do not work the way CMake's expect.
set(CMAKE_C_COMPILER_ID_RUN TRUE)
set(CMAKE_C_COMPILER_ID bcc)
set(CMAKE_C_COMPILER_FORCED TRUE)
set(CMAKE_C_COMPILER_WORKS TRUE)
# -Md: a DOS .COM program; -ansi: C89 prototypes. bcc knows no far, which
# pcxarray_add_pictures() finds out and defines away for the arrays.
set(CMAKE_C_FLAGS_INIT "-Md -ansi")
set(CMAKE_EXECUTABLE_SUFFIX_C .COM)
set(CMAKE_C_COMPILE_OBJECT "<CMAKE_C_COMPILER> <DEFINES> <INCLUDES> <FLAGS> -c <SOURCE> -o <OBJECT>")
set(CMAKE_C_LINK_EXECUTABLE "<CMAKE_C_COMPILER> <FLAGS> <LINK_FLAGS> -o <TARGET> <OBJECTS> <LINK_LIBRARIES>")
set(CMAKE_TRY_COMPILE_TARGET_TYPE EXECUTABLE)
# Host programs (pcxarray, cgapcx) come from their installed package.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
