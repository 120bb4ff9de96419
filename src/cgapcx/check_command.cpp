// cgapcx check: the driver. Not built yet.
#include "commands.h"

int run_check(const check_options&, std::FILE*, std::FILE* err) {
  std::fputs("cgapcx: check: not available yet\n", err);
  return 1;
}
