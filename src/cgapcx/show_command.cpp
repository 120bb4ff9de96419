// cgapcx show: the driver. Not built yet.
#include "commands.h"

int run_show(const show_options&, std::FILE*, std::FILE* err) {
  std::fputs("cgapcx: show: not available yet\n", err);
  return 1;
}
