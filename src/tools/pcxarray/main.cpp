// pcxarray PICTURE: checks that PICTURE is a CGA-layout PCX picture and
// writes its data bytes, still run-length encoded, as C source beside it.
// A refused or missing picture or a wrong argument count is silent and
// exits 0; a picture that cannot be read, or a conversion that fails, prints
// one line and exits 1, leaving the picture and any older output as they
// were and no file of its own behind.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "convert.h"
#include "memory.h"
#include "message.h"
#include "platform.h"

#ifdef _WIN32
// On Windows the entry point is platform_win.cpp's wmain, which passes the
// arguments on to this in UTF-8.
#define main platform_main
#endif

int main(int argc, char** argv) {
  if (argc != 2) return 0;
  message::set_program("pcxarray");
  // Memory runs out only in the few small strings of the names and the
  // declarations; the run then ends with the picture's message.
  memory::name_run("pcxarray", argv[1]);
  platform::install_interrupt_cleanup();
  const outcome result = convert_picture(argv[1]);
  if (result.result != outcome::failed) return 0;
  message::report(stderr, result.name, result.why);
  return 1;
}
