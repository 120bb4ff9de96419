// cgapcx: makes and explains the CGA pictures that pcxarray takes.
//   cgapcx check PICTURE...           why pcxarray accepts or refuses each
//   cgapcx make INPUT OUTPUT.PCX      a CGA picture from a PNG, BMP, GIF, JPEG or PCX
//   cgapcx show PICTURE OUTPUT.png    the picture as the CGA screen shows it
//   cgapcx header PICTURE [OUT.h]     the C declarations of a converted picture
//   cgapcx unpack PICTURE OUT.BIN     its 16000 screen bytes, for loading from disk
//   cgapcx sprites SHEET OUT.c --cell WxH   a sheet's frames as a cga_sprite
//   cgapcx tiles MAP OUT.c --tile WxH       a map's distinct tiles as a cga_tilemap
// Exit status: 0 done, 1 a picture refused or a failure, 2 a usage error.
// The command line becomes typed options here, and every usage error, the
// parser's or a command's, is reported here.

// Memory that runs out in the parser's static objects, made before main,
// ends the run with cgapcx's message: the tool is named first.
#include "memory.h"
namespace {
const bool run_named = (memory::name_run("cgapcx", nullptr), true);
}  // namespace

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>
#include <string>

#include "c_writer.h"
#include "commands.h"
#include "message.h"
#include "names.h"
#include "platform.h"

#ifndef CGAPCX_VERSION
#define CGAPCX_VERSION "unknown"
#endif

namespace {

constexpr int USAGE_ERROR = 2;
constexpr int AUTO = -1;

// An option whose text is one of a few words, each standing for a value:
// the parser checks the word and hands the command the value, and help and
// errors list the words in their order ("foo not in {none,ordered,...}").
template <typename T>
using words = std::vector<std::pair<std::string, T>>;

template <typename T>
CLI::Validator one_of(const words<T>& choices) {
  std::string names = "{";
  for (const auto& [word, value] : choices) names += (names.size() > 1 ? "," : "") + word;
  names += "}";
  return CLI::Validator(
      [choices, names](std::string& text) -> std::string {
        for (const auto& [word, value] : choices)
          if (text == word) {
            text = std::to_string(static_cast<int>(value));
            return {};
          }
        return text + " not in " + names;
      },
      names);
}

const words<screen_mode> MODES = {
    {"auto", screen_mode::automatic}, {"320", screen_mode::narrow}, {"640", screen_mode::wide}};
const words<dither_kind> DITHERS = {{"none", dither_kind::none},
                                    {"ordered", dither_kind::ordered},
                                    {"floyd-steinberg", dither_kind::floyd_steinberg},
                                    {"atkinson", dither_kind::atkinson},
                                    {"best", dither_kind::best}};
const words<check_format> FORMATS = {{"text", check_format::text},
                                     {"cmake", check_format::cmake}};

// A whole number from low to high, said so when the text is another number.
CLI::Validator whole_number(int low, int high) {
  const std::string range = std::to_string(low) + " to " + std::to_string(high);
  return CLI::Validator(
      [low, high, range](std::string& text) -> std::string {
        const bool digits = !text.empty() && text.size() <= 9 &&
                            text.find_first_not_of("0123456789") == std::string::npos;
        if (!digits) return text + " is not a whole number; it must be one from " + range;
        const int value = std::stoi(text);
        if (value < low || value > high) return text + " is not in range " + range;
        return {};
      },
      "INT in " + range);
}

// Palettes as 2 x palette + high, and RGBI colours, each with "auto" or not.
words<int> palette_words(bool with_auto) {
  words<int> w;
  if (with_auto) w.emplace_back("auto", AUTO);
  for (const auto& [word, value] :
       words<int>{{"0", 0}, {"0-high", 1}, {"1", 2}, {"1-high", 3}, {"2", 4}, {"2-high", 5}})
    w.emplace_back(word, value);
  return w;
}
words<int> colour_words(bool with_auto) {
  words<int> w;
  if (with_auto) w.emplace_back("auto", AUTO);
  for (int i = 0; i < 16; ++i) w.emplace_back(std::to_string(i), i);
  return w;
}

std::optional<int> unless_auto(int value) {
  return value == AUTO ? std::nullopt : std::optional<int>(value);
}

// A usage error, pointing to the help of the command it is in, if any.
int usage(const std::string& why, const std::string& command = {}) {
  message::report_plain(stderr,
                        why + " (see cgapcx " + (command.empty() ? "" : command + " ") + "--help)");
  return USAGE_ERROR;
}

std::size_t edit_distance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The name nearest to a mistyped word, or empty when none is near: at most
// two letters, and no more than half of the word, changed.
std::string nearest_name(const std::string& word, const std::vector<std::string>& names) {
  std::string best;
  std::size_t best_distance = 3;
  for (const std::string& name : names) {
    const std::size_t d = edit_distance(word, name);
    if (d < best_distance && 2 * d <= std::max(word.size(), name.size())) {
      best = name;
      best_distance = d;
    }
  }
  return best;
}

// What a parse error means for a person who mistyped: the unknown option or
// command, named with the nearest valid one; empty to keep the parser's.
std::string explain_unknown(const CLI::App& app, const CLI::App* command,
                            const std::vector<std::string>& args) {
  if (command == nullptr) {
    std::vector<std::string> commands;
    for (const CLI::App* sub : app.get_subcommands({})) commands.push_back(sub->get_name());
    for (const std::string& arg : args) {
      if (arg.rfind("-", 0) == 0)
        return "unknown option " + arg.substr(0, arg.find('=')) +
               " before the command; the command comes first: check, make or show";
      const std::string near = nearest_name(arg, commands);
      return "unknown command " + arg +
             (near.empty() ? "; the commands are check, make and show" : "; did you mean " + near + "?");
    }
    return {};
  }
  std::vector<std::string> options;
  for (const CLI::App* in : {&app, command})
    for (const CLI::Option* option : in->get_options())
      for (const std::string& name : option->get_lnames()) options.push_back("--" + name);
  for (const std::string& arg : args) {
    if (arg.rfind("--", 0) != 0 || arg == "--") continue;
    const std::string name = arg.substr(0, arg.find('='));
    if (std::find(options.begin(), options.end(), name) != options.end()) continue;
    const std::string near = nearest_name(name, options);
    return "unknown option " + name + (near.empty() ? "" : "; did you mean " + near + "?");
  }
  return {};
}

// The raw values of the options whose "auto" or absence is more than a value.
struct picks {
  int palette = AUTO, background = AUTO, foreground = AUTO;
  std::vector<std::string> maps;  // --map #RRGGBB=VALUE, checked by map_pin
};

// "#RRGGBB=V" as a pin, V 0..3; empty when the text is not one.
std::optional<colour_pin> map_pin(const std::string& text) {
  if (text.size() != 9 || text[0] != '#' || text[7] != '=' || text[8] < '0' || text[8] > '3')
    return std::nullopt;
  unsigned channel[3];
  for (int i = 0; i < 3; ++i) {
    const std::string pair = text.substr(static_cast<std::size_t>(1 + 2 * i), 2);
    if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return std::nullopt;
    channel[i] = static_cast<unsigned>(std::stoul(pair, nullptr, 16));
  }
  colour_pin pin;
  pin.colour = {static_cast<std::uint8_t>(channel[0]), static_cast<std::uint8_t>(channel[1]),
                static_cast<std::uint8_t>(channel[2])};
  pin.value = text[8] - '0';
  return pin;
}

const CLI::Validator MAP_TEXT(
    [](std::string& text) -> std::string {
      return map_pin(text) ? std::string() : text + " is not COLOUR=VALUE (#RRGGBB=0..3)";
    },
    "#RRGGBB=VALUE");

CLI::App* add_check(CLI::App& app, check_options& o) {
  CLI::App* c = app.add_subcommand(
      "check", "Tell for each picture whether pcxarray accepts it, and why not");
  c->add_option("PICTURE", o.pictures, "PCX pictures to check")->required();
  c->add_option("--format", o.format,
                "text, or cmake: one line of key=value words a picture, for build systems")
      ->transform(one_of(FORMATS))->type_name("TEXT");
  return c;
}

// --palette, --background and --foreground, the last excluding the others,
// with "auto" among their words or not.
struct colour_help {
  const char* palette;
  const char* background;
  const char* foreground;
};

void add_colours(CLI::App* c, picks& p, bool with_auto, const colour_help& help) {
  CLI::Option* palette = c->add_option("--palette", p.palette, help.palette)
                             ->transform(one_of(palette_words(with_auto)))
                             ->type_name("TEXT");
  CLI::Option* background = c->add_option("--background", p.background, help.background)
                                ->transform(one_of(colour_words(with_auto)))
                                ->type_name("TEXT");
  c->add_option("--foreground", p.foreground, help.foreground)
      ->transform(one_of(colour_words(with_auto)))
      ->type_name("TEXT")
      ->excludes(palette)
      ->excludes(background);
}

CLI::App* add_make(CLI::App& app, make_options& o, picks& p) {
  CLI::App* c = app.add_subcommand(
      "make", "Make a CGA picture that pcxarray accepts from a PNG, BMP, GIF, JPEG or any PCX");
  c->add_option("INPUT", o.input, "PNG, PCX, BMP, GIF (its first frame) or JPEG picture")
      ->required();
  c->add_option("OUTPUT", o.output, "PCX picture to write")->required();
  c->add_option("--mode", o.mode, "Screen: 320 (four colours) or 640 (two)")
      ->transform(one_of(MODES))->type_name("TEXT");
  add_colours(c, p, true,
              {"CGA palette: 0, 0-high, 1, 1-high, 2 (mode 5), 2-high or auto",
               "Background colour, pixel value 0: 0..15 or auto. Wholly transparent pixels are "
               "pixel value 0 and do not choose it: it is black unless given (or flat art "
               "needs another to keep its colours apart); partly transparent pixels blend "
               "onto it",
               "Foreground colour on black for 640 x 200: 0..15 or auto"});
  c->add_option("--dither", o.dither, "none, ordered, floyd-steinberg, atkinson or best")
      ->transform(one_of(DITHERS))->type_name("TEXT");
  c->add_flag("--exact", o.exact, "Refuse colours outside the palette");
  c->add_flag("--fit", o.fit,
              "Scale any size into the screen, letterboxed (flat art a whole number of times "
              "the screen's size is reduced by blocks, with or without it)");
  c->add_option("--map", p.maps,
                "Send a colour of flat art to a pixel value, #RRGGBB=0..3 (0..1 at 640); "
                "repeatable")
      ->check(MAP_TEXT)->type_name("COLOUR=VALUE")->expected(1)->take_all();
  c->add_flag("--verbose", o.verbose,
              "Also say how near the chosen colours and the runner-up come, by the blurred "
              "Oklab error and the SSIM of lightness");
  return c;
}

CLI::App* add_show(CLI::App& app, show_options& o, picks& p) {
  CLI::App* c = app.add_subcommand(
      "show", "Render a CGA picture as a PNG, as the CGA screen shows it");
  c->add_option("PICTURE", o.picture, "CGA PCX picture")->required();
  c->add_option("OUTPUT", o.output, "PNG to write")->required();
  c->add_option("--scale", o.scale, "Whole-number zoom, 1 to 16")
      ->check(whole_number(1, 16))
      ->type_name("INT");
  c->add_flag("--aspect", o.aspect, "Stretch to the 4:3 display");
  add_colours(c, p, false,
              {"Palette, for a colour map that does not say", "Background colour: 0..15",
               "Foreground colour for 640 x 200"});
  return c;
}

// The positional arguments: PICTURE [OUT.h], or OUT.h alone with --list.
CLI::App* add_header(CLI::App& app, header_options& o, std::vector<std::string>& files) {
  CLI::App* c = app.add_subcommand(
      "header", "Write the C header that declares a picture pcxarray converts");
  c->add_option("PICTURE", files, "PCX picture, then the header to write")
      ->expected(1, 2)
      ->required();
  c->add_option("--list", o.list, "File of LABEL<tab>PICTURE lines: one header for them all");
  c->add_option("--name", o.name, "The name the header is included by");
  return c;
}

std::string finish_header(header_options& o, const std::vector<std::string>& files) {
  if (!o.list.empty()) {
    if (files.size() != 1) return "with --list, header takes only the header to write";
    o.output = files[0];
  } else {
    o.picture = files[0];
    if (files.size() == 2) o.output = files[1];
  }
  return {};
}

CLI::App* add_unpack(CLI::App& app, unpack_options& o) {
  CLI::App* c = app.add_subcommand(
      "unpack", "Write a picture's 16000 screen bytes, line after line, for loading from disk");
  c->add_option("PICTURE", o.picture, "PCX picture that pcxarray accepts")->required();
  c->add_option("OUTPUT", o.output, "File to write")->required();
  return c;
}

// The choice the colour options fix, once parsed: what can be told from
// the command line alone is told here, as a usage error.
std::string finish_request(screen_mode mode, const picks& p, choice_request& request) {
  if (mode == screen_mode::wide && (p.palette != AUTO || p.background != AUTO))
    return "--palette and --background are for 320 x 200; 640 x 200 takes --foreground";
  if (mode == screen_mode::narrow && p.foreground != AUTO)
    return "--foreground is for 640 x 200 (--mode 640); 320 x 200 takes --palette and "
           "--background";
  if (p.palette != AUTO) {
    request.palette = p.palette / 2;
    request.high = p.palette % 2 == 1;
  }
  request.background = unless_auto(p.background);
  request.foreground = unless_auto(p.foreground);
  return {};
}

std::string finish_make(make_options& o, const picks& p) {
  if (std::string why = finish_request(o.mode, p, o.request); !why.empty()) return why;
  for (const std::string& text : p.maps) {
    const colour_pin pin = *map_pin(text);
    if (o.mode == screen_mode::wide && pin.value > 1)
      return "--map " + text + ": 640 x 200 has pixel values 0 and 1";
    for (const colour_pin& earlier : o.pins)
      if (earlier.colour == pin.colour && earlier.value != pin.value)
        return "--map " + text + ": that colour is mapped twice";
    o.pins.push_back(pin);
  }
  return {};
}

void finish_show(show_options& o, const picks& p) {
  if (p.palette != AUTO) o.palette = palette_name{p.palette / 2, p.palette % 2 == 1};
  o.background = unless_auto(p.background);
  o.foreground = unless_auto(p.foreground);
}

// cgapcx sprites and tiles: one set of options each, and the raw text of
// those whose form main checks.
enum class art_kind { sprites, tiles };
struct art_command {
  art_kind kind = art_kind::sprites;
  CLI::App* app = nullptr;
  art_options options;
  picks colours;
  std::string cell, key;
};

const words<screen_mode> ART_MODES = {{"320", screen_mode::narrow}, {"640", screen_mode::wide}};

art_command add_art(CLI::App& app, art_kind kind) {
  const bool sprites = kind == art_kind::sprites;
  art_command a;
  a.kind = kind;
  a.app = sprites ? app.add_subcommand("sprites", "Cut a sprite sheet into frames and write "
                                                  "them as a cga_sprite in C")
                  : app.add_subcommand("tiles", "Cut a map into tiles, each distinct tile once, "
                                                "and write a cga_tilemap in C (mirrored tiles "
                                                "stay apart: tiles are drawn unmirrored)");
  return a;
}

// Options are bound once the record has its final place.
void bind_art(art_command& a) {
  const bool sprites = a.kind == art_kind::sprites;
  art_options& o = a.options;
  CLI::App* c = a.app;
  c->add_option(sprites ? "SHEET" : "MAP", o.input, "PNG or PCX picture")->required();
  c->add_option("OUTPUT", o.output, "C source to write, NAME.c; NAME.h is written beside it")
      ->required();
  c->add_option(sprites ? "--cell" : "--tile", a.cell,
                sprites ? "A frame's size, WxH pixels" : "A tile's size, WxH pixels")
      ->required()->type_name("WxH");
  c->add_option("--name", o.name, "C name of the record (default: OUTPUT's file name)");
  if (sprites) {
    c->add_option("--frames", o.frames, "Take the first N cells only")
        ->check(CLI::Range(1u, 65535u));
    c->add_option("--key", a.key, "The colour that is transparent, as alpha below 128 is")
        ->type_name("#RRGGBB");
  }
  c->add_option("--mode", o.mode, "Screen: 320 (four colours, the default) or 640 (two)")
      ->transform(one_of(ART_MODES))->type_name("TEXT");
  add_colours(c, a.colours, true,
              {"CGA palette: 0, 0-high, 1, 1-high, 2 (mode 5), 2-high or auto",
               "Background colour: 0..15 or auto", "Foreground colour for 640 x 200: 0..15 or auto"});
  c->add_option("--dither", o.dither, "none, ordered, floyd-steinberg or atkinson")
      ->transform(one_of(DITHERS))->type_name("TEXT");
  c->add_flag("--exact", o.exact, "Refuse colours outside the palette");
  c->add_option("--preview", o.preview,
                sprites ? "PNG of the frames, transparent as a checkerboard"
                        : "PNG of the map as the routines draw it");
}

// "16x16" as two numbers of 1 to 65535.
bool parse_size(const std::string& text, unsigned& width, unsigned& height) {
  unsigned long w = 0, h = 0;
  char x = 0, rest = 0;
  if (std::sscanf(text.c_str(), "%5lu%c%5lu%c", &w, &x, &h, &rest) != 3 || x != 'x' ||
      text.find_first_not_of("0123456789x") != std::string::npos || w == 0 || h == 0 ||
      w > 65535 || h > 65535)
    return false;
  width = static_cast<unsigned>(w);
  height = static_cast<unsigned>(h);
  return true;
}

std::string finish_art(art_command& a) {
  art_options& o = a.options;
  const char* size_option = a.kind == art_kind::sprites ? "--cell" : "--tile";
  if (!parse_size(a.cell, o.cell_width, o.cell_height))
    return std::string(size_option) + " " + a.cell + " is not WxH in pixels, such as 16x16";
  if (o.output.size() < 3 || o.output.compare(o.output.size() - 2, 2, ".c") != 0)
    return "the output " + o.output + " must end in .c";
  if (o.name.empty()) o.name = symbol_name(derive_base_name(o.output));
  if (c_identifier(o.name) != o.name) return "--name " + o.name + " is not a C identifier";
  if (!a.key.empty()) {
    unsigned r = 0, g = 0, b = 0;
    if (a.key.size() != 7 || a.key[0] != '#' ||
        a.key.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos ||
        std::sscanf(a.key.c_str() + 1, "%2x%2x%2x", &r, &g, &b) != 3)
      return "--key " + a.key + " is not a colour #RRGGBB";
    o.key = rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                static_cast<std::uint8_t>(b)};
  }
  if (!o.preview.empty() && (o.preview == o.output || o.preview == o.output.substr(
                                 0, o.output.size() - 2) + ".h"))
    return "--preview " + o.preview + " would overwrite the C output";
  o.request.wide = o.mode == screen_mode::wide;
  return finish_request(o.mode, a.colours, o.request);
}

}  // namespace

void reading(const std::string& name) { memory::name_run("cgapcx", name.c_str()); }

#ifdef _WIN32
// On Windows the entry point is platform_win.cpp's wmain, which passes the
// arguments on to this in UTF-8.
#define main platform_main
#endif

namespace {

int run(int argc, char** argv) {
  CLI::App app{"cgapcx: makes, checks and shows the CGA PCX pictures that pcxarray takes"};
  app.name("cgapcx");
  app.set_version_flag("--version", "cgapcx " CGAPCX_VERSION);
  app.require_subcommand(1, 1);

  check_options check;
  make_options make;
  show_options show;
  picks make_picks, show_picks;
  CLI::App* check_command = add_check(app, check);
  CLI::App* make_command = add_make(app, make, make_picks);
  CLI::App* show_command = add_show(app, show, show_picks);
  header_options header;
  std::vector<std::string> header_files;
  unpack_options unpack;
  CLI::App* header_command = add_header(app, header, header_files);
  art_command sprites = add_art(app, art_kind::sprites), tiles = add_art(app, art_kind::tiles);
  bind_art(sprites);
  bind_art(tiles);
  add_unpack(app, unpack);  // the command when none of the others is

  try {
    app.parse(argc, argv);
  } catch (const CLI::RequiredError& e) {
    // With an argument that starts with '-', most often a name taken for an
    // option.
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    const CLI::App* command = parsed.empty() ? nullptr : parsed.front();
    const std::string unknown =
        explain_unknown(app, command, std::vector<std::string>(argv + 1, argv + argc));
    if (!unknown.empty()) return usage(unknown, command ? command->get_name() : "");
    bool dash = false;
    for (int i = 1; i < argc; ++i) dash = dash || argv[i][0] == '-';
    return usage(std::string(e.what()) +
                     (dash ? "; a name that starts with - goes after --, which ends the options"
                           : ""),
                 parsed.empty() ? "" : parsed.front()->get_name());
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help and --version
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    const CLI::App* command = parsed.empty() ? nullptr : parsed.front();
    const std::string unknown =
        explain_unknown(app, command, std::vector<std::string>(argv + 1, argv + argc));
    return usage(unknown.empty() ? e.what() : unknown, command ? command->get_name() : "");
  }

  command_end end;
  if (check_command->parsed()) {
    end = run_check(check, stdout, stderr);
  } else if (make_command->parsed()) {
    const std::string why = finish_make(make, make_picks);
    if (!why.empty()) return usage(why, "make");
    end = run_make(make, stderr);
  } else if (art_command* art = sprites.app->parsed() ? &sprites
                                : tiles.app->parsed() ? &tiles : nullptr) {
    const std::string why = finish_art(*art);
    if (!why.empty()) return usage(why);
    end = art == &sprites ? run_sprites(art->options, stderr) : run_tiles(art->options, stderr);
  } else if (show_command->parsed()) {
    finish_show(show, show_picks);
    end = run_show(show, stderr);
  } else if (header_command->parsed()) {
    const std::string why = finish_header(header, header_files);
    if (!why.empty()) return usage(why);
    end = run_header(header, stderr);
  } else {
    end = run_unpack(unpack, stderr);
  }
  if (!end.usage_error.empty())
    return usage(end.usage_error, check_command->parsed()  ? "check"
                                  : make_command->parsed() ? "make"
                                                           : "show");
  return end.status;
}

}  // namespace

int main(int argc, char** argv) {
  message::set_program("cgapcx");
  platform::keep_freed_memory();
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    memory::out_of_memory();  // thrown by the PNG encoder's allocations
  }
}
