// The subcommands of cgapcx, each a driver over the pure modules beside it.
// main.cpp parses the command line into these options; each run_* prints
// its own messages to out and err and returns the exit status.
#ifndef CGAPCX_COMMANDS_H
#define CGAPCX_COMMANDS_H

#include <cstdio>
#include <string>
#include <vector>

struct check_options {
  std::vector<std::string> pictures;
};

struct make_options {
  std::string input;
  std::string output;
  std::string mode = "auto";        // auto, 320 or 640
  std::string palette = "auto";     // 0, 0-high, 1, 1-high, 2, 2-high or auto
  std::string background = "auto";  // 0..15 or auto
  std::string foreground = "auto";  // 0..15 or auto, for 640 x 200
  std::string dither = "none";      // none, ordered, floyd-steinberg, atkinson
  bool exact = false;
  bool fit = false;
};

struct show_options {
  std::string picture;
  std::string output;
  int scale = 1;
  bool aspect = false;
  std::string palette;     // empty: from the picture's colour map
  std::string background;
  std::string foreground;
};

int run_check(const check_options& options, std::FILE* out, std::FILE* err);
int run_make(const make_options& options, std::FILE* out, std::FILE* err);
int run_show(const show_options& options, std::FILE* out, std::FILE* err);

#endif
