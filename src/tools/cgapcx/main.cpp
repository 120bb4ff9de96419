// cgapcx: makes and explains the CGA pictures that pcxarray takes.
//   cgapcx check PICTURE...           why pcxarray accepts or refuses each
//   cgapcx make INPUT OUTPUT.PCX      a CGA picture from a PNG or any PCX
//   cgapcx show PICTURE OUTPUT.png    the picture as the CGA screen shows it
// Exit status: 0 done, 1 a picture refused or a failure, 2 a usage error.
// The command line becomes typed options here, and every usage error, the
// parser's or a command's, is reported here.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <utility>
#include <vector>
#include <string>

#include "commands.h"
#include "message.h"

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

int usage(const std::string& why) {
  message::report_plain(stderr, why + " (see cgapcx --help)");
  return USAGE_ERROR;
}

// The raw values of the options whose "auto" or absence is more than a value.
struct picks {
  int palette = AUTO, background = AUTO, foreground = AUTO;
};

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
      "make", "Make a CGA picture that pcxarray accepts from a PNG or any PCX");
  c->add_option("INPUT", o.input, "PNG or PCX picture")->required();
  c->add_option("OUTPUT", o.output, "PCX picture to write")->required();
  c->add_option("--mode", o.mode, "Screen: 320 (four colours) or 640 (two)")
      ->transform(one_of(MODES))->type_name("TEXT");
  add_colours(c, p, true,
              {"CGA palette: 0, 0-high, 1, 1-high, 2 (mode 5), 2-high or auto",
               "Background colour: 0..15 or auto",
               "Foreground colour on black for 640 x 200: 0..15 or auto"});
  c->add_option("--dither", o.dither, "none, ordered, floyd-steinberg, atkinson or best")
      ->transform(one_of(DITHERS))->type_name("TEXT");
  c->add_flag("--exact", o.exact, "Refuse colours outside the palette");
  c->add_flag("--fit", o.fit, "Scale any size into the screen, letterboxed");
  return c;
}

CLI::App* add_show(CLI::App& app, show_options& o, picks& p) {
  CLI::App* c = app.add_subcommand(
      "show", "Render a CGA picture as a PNG, as the CGA screen shows it");
  c->add_option("PICTURE", o.picture, "CGA PCX picture")->required();
  c->add_option("OUTPUT", o.output, "PNG to write")->required();
  c->add_option("--scale", o.scale, "Whole-number zoom")->check(CLI::Range(1, 16));
  c->add_flag("--aspect", o.aspect, "Stretch to the 4:3 display");
  add_colours(c, p, false,
              {"Palette, for a colour map that does not say", "Background colour: 0..15",
               "Foreground colour for 640 x 200"});
  return c;
}

// The choice the make options fix, once parsed: what can be told from the
// command line alone is told here, as a usage error.
std::string finish_make(make_options& o, const picks& p) {
  if (o.mode == screen_mode::wide && (p.palette != AUTO || p.background != AUTO))
    return "--palette and --background are for 320 x 200; 640 x 200 takes --foreground";
  if (o.mode == screen_mode::narrow && p.foreground != AUTO)
    return "--foreground is for 640 x 200 (--mode 640); 320 x 200 takes --palette and "
           "--background";
  if (p.palette != AUTO) {
    o.request.palette = p.palette / 2;
    o.request.high = p.palette % 2 == 1;
  }
  o.request.background = unless_auto(p.background);
  o.request.foreground = unless_auto(p.foreground);
  return {};
}

void finish_show(show_options& o, const picks& p) {
  if (p.palette != AUTO) o.palette = palette_name{p.palette / 2, p.palette % 2 == 1};
  o.background = unless_auto(p.background);
  o.foreground = unless_auto(p.foreground);
}

}  // namespace

#ifdef _WIN32
// On Windows the entry point is platform_win.cpp's wmain, which passes the
// arguments on to this in UTF-8.
#define main platform_main
#endif

int main(int argc, char** argv) {
  message::set_program("cgapcx");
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
  add_show(app, show, show_picks);  // the command when neither of the others is

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help and --version
    return usage(e.what());
  }

  command_end end;
  if (check_command->parsed()) {
    end = run_check(check, stdout, stderr);
  } else if (make_command->parsed()) {
    const std::string why = finish_make(make, make_picks);
    if (!why.empty()) return usage(why);
    end = run_make(make, stderr);
  } else {
    finish_show(show, show_picks);
    end = run_show(show, stderr);
  }
  if (!end.usage_error.empty()) return usage(end.usage_error);
  return end.status;
}
