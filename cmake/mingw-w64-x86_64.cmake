# Cross-builds the tools for 64-bit Windows with mingw-w64 (Debian:
# g++-mingw-w64-x86-64), and runs what the build and the tests run through
# wine (Debian: wine, wine64):
#
#   cmake -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake
#
# or the windows preset. cmake/windows_cross.cmake gives wine a prefix of its
# own inside the build tree.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PCXARRAY_MINGW_TRIPLET x86_64-w64-mingw32)
# The compilers with POSIX threads where there is a choice (Debian has both):
# GCC 12's win32 thread model has no std::mutex, which GoogleTest needs.
find_program(CMAKE_C_COMPILER NAMES ${PCXARRAY_MINGW_TRIPLET}-gcc-posix
                                    ${PCXARRAY_MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${PCXARRAY_MINGW_TRIPLET}-g++-posix
                                      ${PCXARRAY_MINGW_TRIPLET}-g++ REQUIRED)
set(CMAKE_RC_COMPILER ${PCXARRAY_MINGW_TRIPLET}-windres)

# Libraries, headers and packages come from the mingw tree only, so that
# nothing built for the host (its GoogleTest, say) is picked up; programs
# (python3, wine) are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${PCXARRAY_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Linked fully static, the executables need no mingw DLL beside them: they
# run as they are on Windows and under wine. So zlib (Debian:
# libz-mingw-w64-dev) is its static library, not its DLL's import library.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(ZLIB_USE_STATIC_LIBS ON)

find_program(PCXARRAY_WINE wine)
if(PCXARRAY_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PCXARRAY_WINE})
endif()
