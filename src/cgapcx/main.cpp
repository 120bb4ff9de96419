// cgapcx: makes and explains the CGA pictures that pcxarray takes.
//   cgapcx check PICTURE...           why pcxarray accepts or refuses each
//   cgapcx make INPUT OUTPUT.PCX      a CGA picture from a PNG or any PCX
//   cgapcx show PICTURE OUTPUT.png    the picture as the CGA screen shows it
// Exit status: 0 done, 1 a picture refused or a failure, 2 a usage error.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"

#ifndef CGAPCX_VERSION
#define CGAPCX_VERSION "unknown"
#endif

namespace {

constexpr int USAGE_ERROR = 2;

// CLI11 words its errors over several lines at times; a usage error is one.
std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The RGBI colour numbers as written on the command line, and "auto".
std::vector<std::string> colour_numbers(bool with_auto) {
  std::vector<std::string> names;
  if (with_auto) names.push_back("auto");
  for (int i = 0; i < 16; ++i) names.push_back(std::to_string(i));
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"cgapcx: makes, checks and shows the CGA PCX pictures that pcxarray takes"};
  app.name("cgapcx");
  app.set_version_flag("--version", "cgapcx " CGAPCX_VERSION);
  app.require_subcommand(1, 1);

  check_options check;
  CLI::App* check_command = app.add_subcommand(
      "check", "Tell for each picture whether pcxarray accepts it, and why not");
  check_command->add_option("PICTURE", check.pictures, "PCX pictures to check")->required();

  make_options make;
  CLI::App* make_command = app.add_subcommand(
      "make", "Make a CGA picture that pcxarray accepts from a PNG or any PCX");
  make_command->add_option("INPUT", make.input, "PNG or PCX picture")->required();
  make_command->add_option("OUTPUT", make.output, "PCX picture to write")->required();
  make_command->add_option("--mode", make.mode, "Screen: 320 (four colours) or 640 (two)")
      ->check(CLI::IsMember({"auto", "320", "640"}));
  make_command
      ->add_option("--palette", make.palette,
                   "CGA palette: 0, 0-high, 1, 1-high, 2 (mode 5), 2-high or auto")
      ->check(CLI::IsMember({"auto", "0", "0-high", "1", "1-high", "2", "2-high"}));
  make_command->add_option("--background", make.background, "Background colour: 0..15 or auto")
      ->check(CLI::IsMember(colour_numbers(true)));
  make_command
      ->add_option("--foreground", make.foreground,
                   "Foreground colour on black for 640 x 200: 0..15 or auto")
      ->check(CLI::IsMember(colour_numbers(true)));
  make_command->add_option("--dither", make.dither, "none, ordered, floyd-steinberg or atkinson")
      ->check(CLI::IsMember({"none", "ordered", "floyd-steinberg", "atkinson"}));
  make_command->add_flag("--exact", make.exact, "Refuse colours outside the palette");
  make_command->add_flag("--fit", make.fit, "Scale any size into the screen, letterboxed");

  show_options show;
  CLI::App* show_command = app.add_subcommand(
      "show", "Render a CGA picture as a PNG, as the CGA screen shows it");
  show_command->add_option("PICTURE", show.picture, "CGA PCX picture")->required();
  show_command->add_option("OUTPUT", show.output, "PNG to write")->required();
  show_command->add_option("--scale", show.scale, "Whole-number zoom")
      ->check(CLI::Range(1, 16));
  show_command->add_flag("--aspect", show.aspect, "Stretch to the 4:3 display");
  show_command->add_option("--palette", show.palette, "Palette, for a colour map that does not say")
      ->check(CLI::IsMember({"0", "0-high", "1", "1-high", "2", "2-high"}));
  show_command->add_option("--background", show.background, "Background colour: 0..15")
      ->check(CLI::IsMember(colour_numbers(false)));
  show_command->add_option("--foreground", show.foreground, "Foreground colour for 640 x 200")
      ->check(CLI::IsMember(colour_numbers(false)));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help and --version
    std::fprintf(stderr, "cgapcx: %s (see cgapcx --help)\n", one_line(e.what()).c_str());
    return USAGE_ERROR;
  }

  if (check_command->parsed()) return run_check(check, stdout, stderr);
  if (make_command->parsed()) return run_make(make, stdout, stderr);
  return run_show(show, stdout, stderr);
}
