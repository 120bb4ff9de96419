// The commands of cgapcx, each a recipe of calls into the libraries. main.cpp
// turns the command line into these typed options, so no command parses
// option text; each prints its own findings and returns how it ended.
#ifndef CGAPCX_COMMANDS_H
#define CGAPCX_COMMANDS_H

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "art.h"
#include "palette_search.h"
#include "remap.h"

// How a command ended: its exit status, or a usage error that only the
// picture could show (a 640-wide picture given --palette), which main
// reports as it reports the parser's own.
struct command_end {
  int status = 0;
  std::string usage_error;  // not empty: a usage error, exit status 2
};

inline command_end usage_error(std::string why) { return {2, std::move(why)}; }

enum class check_format { text, cmake };

struct check_options {
  std::vector<std::string> pictures;
  check_format format = check_format::text;
};

enum class screen_mode { automatic, narrow, wide };  // auto, 320, 640

// A palette as --palette names it: 0, 1 or 2 and its high form.
struct palette_name {
  int palette = 1;
  bool high = false;
};

struct make_options {
  std::string input;
  std::string output;
  screen_mode mode = screen_mode::automatic;
  // What the user fixed of the choice; `wide` is set once the mode is known.
  choice_request request;
  dither_kind dither = dither_kind::none;
  bool exact = false;
  bool fit = false;
  bool verbose = false;  // both measures for the choice and the runner-up
  std::vector<colour_pin> pins;  // --map: colours whose pixel value the user fixed
};

struct show_options {
  std::string picture;
  std::string output;
  int scale = 1;
  bool aspect = false;
  std::optional<palette_name> palette;  // empty: from the picture's colour map
  std::optional<int> background;
  std::optional<int> foreground;
};

// cgapcx header PICTURE [OUT.h], or with --list FILE the one argument OUT.h.
struct header_options {
  std::string picture;  // empty with a list
  std::string output;   // empty: beside the picture, named from its base name
  std::string list;     // a file of "LABEL<tab>PICTURE" lines
  std::string name;     // the name the header is included by; empty: OUT.h's file name
};

struct unpack_options {
  std::string picture;
  std::string output;
};
// Names the file that a command starts to read, for the message that ends
// a run that runs out of memory. The name must outlive the command.
void reading(const std::string& name);

// cgapcx sprites and tiles: a sheet of art cut into cells (sprite frames
// or map tiles), its pixels mapped as make maps them, written as C.
struct art_options {
  std::string input;
  std::string output;   // NAME.c; NAME.h is written beside it
  std::string name;     // the record's C name
  std::string preview;  // a PNG to write, or empty
  unsigned cell_width = 0, cell_height = 0;
  unsigned frames = 0;  // sprites: the first frames cells, 0 for all
  std::optional<rgb> key;  // sprites: the colour that is transparent
  screen_mode mode = screen_mode::narrow;
  choice_request request;  // `wide` set from mode
  dither_kind dither = dither_kind::none;
  bool exact = false;
};

command_end run_check(const check_options& options, std::FILE* out, std::FILE* err);
command_end run_make(const make_options& options, std::FILE* err);
command_end run_show(const show_options& options, std::FILE* err);
command_end run_header(const header_options& options, std::FILE* err);
command_end run_unpack(const unpack_options& options, std::FILE* err);
command_end run_sprites(const art_options& options, std::FILE* err);
command_end run_tiles(const art_options& options, std::FILE* err);

#endif
