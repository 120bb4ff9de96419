// cgapcx make: the driver. Not built yet.
#include "commands.h"

int run_make(const make_options&, std::FILE*, std::FILE* err) {
  std::fputs("cgapcx: make: not available yet\n", err);
  return 1;
}
