// The pure parts of cgapcx check: the verdict and its lines, the run-length
// decoder and the colour map lookups, without files.
#include <cstring>
#include <map>

#include <gtest/gtest.h>

#include "picture_check.h"
#include "picture_check_cases.h"
#include "cga_choice.h"
#include "rle.h"

namespace {

// What each tested field must hold, in the words of check's lines.
const std::map<std::string, std::string> MUST_BE = {
    {"manufacturer", "10"},         {"encoding", "1"},         {"bits_per_pixel", "1 or 2"},
    {"x_min", "0"},                 {"y_min", "0"},            {"x_max", "319 or 639"},
    {"y_max", "199"},               {"h_res", "320 or 640"},   {"v_res", "200"},
    {"planes", "1"},                {"bytes_per_line", "80"}};

using lines = std::vector<std::string>;

// Passes the buffer's length both as the bytes read and as the file's size, so these checks see a
// file that was read whole. The default name P.PCX is the one that the expected cgapcx make lines
// repeat.
check_result check(const bytes& p, const std::string& name = "P.PCX") {
  return check_picture(name, p.data(), p.size(), p.size());
}

const std::string ACCEPTED_320 = "accepted: 320 x 200, 2 bits per pixel, 800 data bytes";
// The colour line expected for pictures whose colour map matches no CGA palette, which is what
// picture() gives until with_colour_map changes the map. Several tests below compare against it
// word for word.
const std::string NO_PALETTE =
    "colour map holds no CGA palette; the program picks one (cgapcx show --palette previews one)";

// Takes the broken_ cases from verdict_cases, where one field holds 77, and expects that field
// alone to be refused. A rule that also failed on some other field's value would show as a second
// entry in failed_fields.
TEST(check_picture, each_rule_broken_alone_is_named_with_its_value) {
  std::size_t broken = 0;
  for (const check_case& c : verdict_cases()) {
    // rfind with position 0 can match only at the start, so this keeps the names that begin with
    // broken_ and skips the sound, short and tool-written cases.
    if (c.name.rfind("broken_", 0) != 0) continue;
    ++broken;
    // 7 is the length of "broken_"; what follows it is the field's name as check_picture spells
    // it, and also the key into MUST_BE.
    const std::string field = c.name.substr(7);
    const check_result r = check(c.content);
    EXPECT_FALSE(r.accepted) << field;
    EXPECT_FALSE(r.sound) << field;
    EXPECT_EQ(r.failed_fields, lines{field});
    // One line for the field and one for cgapcx make. It is an ASSERT because both lines are
    // indexed below.
    ASSERT_EQ(r.lines.size(), 2u) << field;
    // A field tested in verdict_cases but not listed in MUST_BE stops the test here, before the
    // iterator is dereferenced.
    const auto must_be = MUST_BE.find(field);
    ASSERT_NE(must_be, MUST_BE.end()) << field;
    // Only the start of the line is compared, since a hint in parentheses may follow the rule, as
    // it does for x_min: "must be 0 (the picture's left edge is not at the screen's)".
    EXPECT_EQ(r.lines[0].rfind(field + " is 77, must be " + must_be->second, 0), 0u) << r.lines[0];
    // The wording after "cgapcx make" depends on the field: a shifted edge needs --fit, and an
    // unknown encoding cannot be converted. Just the part common to these is looked for here; the
    // exact lines are held by the tests below.
    EXPECT_NE(r.lines[1].find("cgapcx make"), std::string::npos) << r.lines[1];
  }
  // Both sides are 11. The loop alone would pass if a broken_ case were dropped or renamed, so the
  // count ties the two lists together.
  EXPECT_EQ(broken, MUST_BE.size());
}

// The headers that the common tools write, with what check says of each.
TEST(check_picture, explains_the_headers_that_tools_write) {
  // The hint expected where h_res and v_res hold the same number, such as 300 and 300. Unequal
  // values, 72 and 96, get no hint in a later test. The leading space lets it follow the rule
  // directly.
  const std::string dpi =
      " (this field holds dots per inch here; accepted pictures hold the screen size)";
  // Most of these headers repeat calls in verdict_cases with the same numbers, so a change to one
  // should be made in both. three_bits is only here; it shows a layout that cgapcx make refuses as
  // well.
  const struct {
    const char* name;
    bytes header;
    // One line for each failed field, in the order the fields have in the header, then the verdict
    // for cgapcx make. In vga_640x480, h_res is 640 and passes, so only v_res is reported, and its
    // 480 is explained as the picture's height, not as dots per inch.
    lines expected;
  } cases[] = {
      {"gimp_indexed",
       pcx_header_of(4, 1, 320, 200, 300, 300, 160),
       {"bits_per_pixel is 4, must be 1 or 2 (16 colours; CGA graphics shows 4 at 320 x 200 or 2 "
        "at 640 x 200)",
        "h_res is 300, must be 320 or 640" + dpi, "v_res is 300, must be 200" + dpi,
        "bytes_per_line is 160, must be 80 (a line of 320 pixels at 4 bits per pixel in a plane)",
        "cgapcx make P.PCX OUT.PCX turns it into a picture that pcxarray accepts"}},
      {"pillow_two",
       pcx_header_of(1, 1, 640, 200, 100, 100, 80),
       {"h_res is 100, must be 320 or 640" + dpi, "v_res is 100, must be 200" + dpi,
        "cgapcx make P.PCX OUT.PCX turns it into a picture that pcxarray accepts"}},
      {"imagemagick_rgb",
       pcx_header_of(8, 3, 320, 200, 0, 0, 320),
       {"bits_per_pixel is 8, must be 1 or 2 (24-bit colour: 8 bits in each of 3 planes)",
        "h_res is 0, must be 320 or 640 (0 here; accepted pictures hold the screen size)",
        "v_res is 0, must be 200 (0 here; accepted pictures hold the screen size)",
        "planes is 3, must be 1 (red, green and blue in 3 planes)",
        "bytes_per_line is 320, must be 80 (a line of 320 pixels at 8 bits per pixel in a plane)",
        "cgapcx make P.PCX OUT.PCX turns it into a picture that pcxarray accepts"}},
      {"ppmtopcx_planes",
       pcx_header_of(1, 2, 320, 200, 320, 200, 40),
       {"planes is 2, must be 1 (4 colours in 2 bit planes; accepted pictures keep a pixel's 2 "
        "bits together in 1 plane)",
        "bytes_per_line is 40, must be 80 (a line of 320 pixels at 1 bit per pixel in a plane)",
        "cgapcx make P.PCX OUT.PCX turns it into a picture that pcxarray accepts"}},
      {"vga_640x480",
       pcx_header_of(8, 1, 640, 480, 640, 480, 640),
       {"bits_per_pixel is 8, must be 1 or 2 (256 colours; CGA graphics shows 4 at 320 x 200 or "
        "2 at 640 x 200)",
        "y_max is 479, must be 199 (the picture is 640 x 480; accepted pictures are 320 x 200 or "
        "640 x 200)",
        "v_res is 480, must be 200 (the picture's height; accepted pictures hold the CGA screen "
        "size)",
        "bytes_per_line is 640, must be 80 (a line of 640 pixels at 8 bits per pixel in a plane)",
        "cgapcx make --fit P.PCX OUT.PCX turns it into a picture that pcxarray accepts, scaled "
        "from 640 x 480 to the screen"}},
      {"three_bits",
       pcx_header_of(3, 1, 320, 200, 320, 200, 120),
       {"bits_per_pixel is 3, must be 1 or 2",
        "bytes_per_line is 120, must be 80 (a line of 320 pixels at 3 bits per pixel in a plane)",
        "cgapcx make cannot turn it into an accepted picture: unsupported layout: 3 bits per "
        "pixel in 1 plane"}},
  };
  for (const auto& c : cases) {
    // The header is checked with no data behind it. A refused picture gets no lines about its
    // data, so none on truncation is expected.
    const check_result r = check(c.header);
    EXPECT_FALSE(r.accepted) << c.name;
    // Comparing the whole vectors holds the number of lines and their order as well as the words.
    EXPECT_EQ(r.lines, c.expected) << c.name;
  }
}

TEST(check_picture, names_what_is_not_a_pcx_picture) {
  // The eight signature bytes of a PNG, then the start of its first chunk: length 13 and the type
  // IHDR. The first byte, 0x89, is the 137 in the expected line.
  bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  // Padded past the 128 bytes of a PCX header; a shorter file would be reported first as too
  // short, as the empty one is below.
  png.resize(200, 0);
  // A name other than the default, to show that the cgapcx make line carries the name that was
  // passed in.
  const check_result from_png = check(png, "art.png");
  // Only the first and last lines are compared. The lines between, for the other fields that these
  // bytes break, are not the subject here.
  EXPECT_EQ(from_png.lines.front(),
            "manufacturer is 137, must be 10 (a PNG picture, not a PCX)");
  EXPECT_EQ(from_png.lines.back(),
            "cgapcx make art.png OUT.PCX turns it into a picture that pcxarray accepts");

  // 200 bytes of 65, long enough for a header but starting neither like a PCX nor like a PNG, so
  // the manufacturer hint is the general one and cgapcx make refuses the file too.
  const check_result text = check(bytes(200, 'A'));
  EXPECT_EQ(text.lines.front(),
            "manufacturer is 65, must be 10 (PCX pictures start with byte 10; this is none)");
  EXPECT_EQ(text.lines.back(),
            "cgapcx make cannot turn it into an accepted picture: not a PCX picture (the first "
            "byte is 65, not 10)");

  // Too short for the header: the missing bytes read as 255, as pcxarray
  // reads them, so every field after the file's end fails.
  const check_result empty = check(bytes{});
  EXPECT_EQ(empty.lines.front(),
            "the file holds 0 bytes, less than a 128-byte PCX header; pcxarray reads the missing "
            "bytes as 255");
  // A missing byte field reads as 255 and a missing word as 65535, which meet none of the 11
  // rules, so the count equals the size of MUST_BE.
  EXPECT_EQ(empty.failed_fields.size(), MUST_BE.size());
  EXPECT_EQ(empty.lines.back(),
            "cgapcx make cannot turn it into an accepted picture: it is too short to be a PCX "
            "picture");
}

// Accepted headers with data of each kind: lines after "accepted" and the
// colour line, and whether the picture is sound.
TEST(check_picture, reports_the_data_of_an_accepted_header) {
  // 800 bytes, four to a line: a run of 63, then a run of 17, which together make the 80 bytes of
  // a screen line. The variants below are cut from or edited into this copy, and their offsets
  // rest on that layout.
  const bytes sound = sound_data();
  bytes across = sound;
  // 63 + 18 = 81 bytes, one more than a line holds. The run's count is at data index 2, so the
  // finding names file offset 128 + 2 = 130.
  across[2] = 0xC0 | 18;  // the first line's second run goes one byte into the next
  // 62 + 17 = 79, which with the byte carried over fills the second line. The total stays at
  // 16000, so the crossing is the only finding.
  across[4] = 0xC0 | 62;  // and the next line is one byte shorter for it
  bytes zero_run = sound;
  // Inserted between the first and second lines, at data index 4, hence file offset 132. The pair
  // adds no pixels, so all 200 lines still decode.
  zero_run.insert(zero_run.begin() + 4, {0xC0, 0x99});
  bytes palette = sound;
  palette.push_back(0x0C);
  // The marker 0x0C and 768 filler bytes make 769, the length of an appended 256-colour palette.
  // The filler's value plays no part in the finding.
  palette.resize(palette.size() + 768, 0x11);
  // 150 whole lines are 600 data bytes and decode to 12000.
  bytes dangling(sound.begin(), sound.begin() + 4 * 150);
  // 0xC5 is a run count of 5, but the file ends before the value to repeat, so it adds nothing to
  // the 12000.
  dangling.push_back(0xC5);

  // The truncated case keeps 37 whole lines and the first run of the next: 37 * 80 + 63 = 3023
  // bytes. Where data follows the picture, its offset is 928, the 128 bytes of header and 800 of
  // sound data. In "trailing and palette" one stray byte stands before the 769, so the palette is
  // recognised by where it lies from the end of the file.
  const struct {
    const char* name;
    bytes data;
    bool sound;
    // The lines expected after the first two, which are the same for each case but for the byte
    // count. An empty list goes with a sound picture.
    lines findings;
  } cases[] = {
      {"sound", sound, true, {}},
      {"truncated", bytes(sound.begin(), sound.begin() + 4 * 37 + 2), false,
       {"truncated: the data decodes to only 37 of the 200 lines (3023 of 16000 bytes)"}},
      {"no data", {}, false,
       {"truncated: the data decodes to only 0 of the 200 lines (0 of 16000 bytes)"}},
      {"dangling count", dangling, false,
       {"truncated: the data decodes to only 150 of the 200 lines (12000 of 16000 bytes) and "
        "ends with a run count, 0xC5, with no value after it"}},
      {"vga palette", palette, false,
       {"769 bytes after the 200 lines, from offset 928: an appended 256-colour palette (0x0C, "
        "then 768 bytes), which pcxarray copies into the array"}},
      {"trailing", with_data(sound, {1, 2, 3}), false,
       {"3 bytes after the 200 lines, from offset 928, which pcxarray copies into the array"}},
      {"one trailing", with_data(sound, {9}), false,
       {"1 byte after the 200 lines, from offset 928, which pcxarray copies into the array"}},
      {"trailing and palette",
       with_data(with_data(sound, {7}), bytes(palette.end() - 769, palette.end())), false,
       {"770 bytes after the 200 lines, from offset 928, ending in an appended 256-colour "
        "palette (0x0C, then 768 bytes); pcxarray copies them all into the array"}},
      {"run across", across, false,
       {"a run crosses a line end at offset 130; some decoders refuse such runs"}},
      {"zero run", zero_run, false,
       {"a zero-length run (0xC0) at offset 132; some decoders refuse such runs"}},
      {"two zero runs", with_data(bytes{0xC0, 1, 0xC0, 2}, sound), false,
       {"a zero-length run (0xC0) at offset 128 (2 in all); some decoders refuse such runs"}},
  };
  for (const auto& c : cases) {
    const check_result r = check(picture(c.data));
    // The verdict rests on the header, so even a picture with no data is accepted; faults in the
    // data show only in sound and in the findings.
    EXPECT_TRUE(r.accepted) << c.name;
    EXPECT_EQ(r.sound, c.sound) << c.name;
    // The byte count is that of the data as stored, including trailing bytes and zero-length runs,
    // not the number of bytes decoded.
    lines expected = {"accepted: 320 x 200, 2 bits per pixel, " + std::to_string(c.data.size()) +
                          (c.data.size() == 1 ? " data byte" : " data bytes"),
                      NO_PALETTE};
    expected.insert(expected.end(), c.findings.begin(), c.findings.end());
    EXPECT_EQ(r.lines, expected) << c.name;
  }
}

// What lies beyond the bytes read is counted from the file's size.
TEST(check_picture, counts_what_was_not_read_from_the_size) {
  const bytes p = picture(sound_data());
  // The buffer holds 928 bytes, but the file is said to hold 5000 more. The data count is then 800
  // + 5000 = 5800, and the unread 5000 are reported as lying after the picture.
  const check_result more = check_picture("P.PCX", p.data(), p.size(), p.size() + 5000);
  EXPECT_EQ(more.lines[0], "accepted: 320 x 200, 2 bits per pixel, 5800 data bytes");
  EXPECT_EQ(more.lines[2],
            "5000 bytes after the 200 lines, from offset 928, which pcxarray copies into the "
            "array");

  // Only 400 of the 800 data bytes are passed, enough for 100 lines of four bytes each. As the
  // file's size is larger than what was read, the line speaks of what cgapcx reads and does not
  // call the file truncated.
  const check_result cut = check_picture("P.PCX", p.data(), 128 + 400, p.size());
  EXPECT_EQ(cut.lines[2],
            "the first 400 data bytes (all that cgapcx reads) decode to only 100 of the 200 lines "
            "(8000 of 16000 bytes)");

  // The limit holds every sound picture whole, even its worst encoding and
  // an appended palette.
  EXPECT_GE(CHECK_READ_LIMIT, PCX_HEADER_SIZE + 2 * 16000 + 769);
}

TEST(check_picture, a_short_header_can_still_pass_as_pcxarray_reads_it) {
  const bytes h = valid_header();
  // The last tested field, bytes_per_line, is the word at offsets 66 and 67, so 68 bytes hold
  // every tested field. The missing bytes that read as 255 fall where no rule looks.
  const check_result r = check(bytes(h.begin(), h.begin() + 68));
  EXPECT_TRUE(r.accepted);
  EXPECT_FALSE(r.sound);
  // The file ends 60 bytes before the data would begin, and the count must come out as 0, not as
  // the unsigned wrap of 68 - 128.
  EXPECT_EQ(r.lines[0], "accepted: 320 x 200, 2 bits per pixel, 0 data bytes");
  // For an accepted file the note on its length comes after the verdict; for the refused empty
  // file above it is the first line.
  EXPECT_EQ(r.lines[1].rfind("the file holds 68 bytes, less than a 128-byte PCX header", 0), 0u);
}

TEST(check_picture, gives_the_mode_and_colour_select_from_the_colour_map) {
  // Colours are written 0xRRGGBB, as with_colour_map splits them into bytes.
  const std::uint32_t BLACK = 0x000000, WHITE = 0xFFFFFF;
  const struct {
    // True gives a 640 x 200 picture at 1 bit per pixel, for which two entries of the map decide
    // the result; false gives 320 x 200 at 2 bits, where four do.
    bool wide;
    std::vector<std::uint32_t> map;
    // In the four-colour lines, colour select is the background in the low four bits, plus 0x10
    // for the high palette, plus 0x20 for palettes 1 and 2. Palette 1 high on black gives 0x30,
    // and palette 2 on colour 8 gives 0x28. Palette 2 is told from palette 1 by its mode, 5 and
    // not 4. In mode 6 the low bits hold the foreground.
    std::string line;
  } cases[] = {
      {false, {BLACK, 0x55FFFF, 0xFF55FF, WHITE},
       "mode 4, colour select 0x30: palette 1 high, background 0"},
      {false, {0x0000AA, 0x00AAAA, 0xAA00AA, 0xAAAAAA},
       "mode 4, colour select 0x21: palette 1, background 1"},
      // Dark yellow stands for brown, as many palettes have it.
      {false, {WHITE, 0x00AA00, 0xAA0000, 0xAAAA00},
       "mode 4, colour select 0x0F: palette 0, background 15"},
      {false, {BLACK, 0x55FF55, 0xFF5555, 0xFFFF55},
       "mode 4, colour select 0x10: palette 0 high, background 0"},
      {false, {0x555555, 0x00AAAA, 0xAA0000, 0xAAAAAA},
       "mode 5, colour select 0x28: palette 2, background 8"},
      {true, {BLACK, WHITE}, "mode 6, colour select 0x0F: foreground 15"},
      {true, {BLACK, 0xFFFF55}, "mode 6, colour select 0x0E: foreground 14"},
      {false, {}, NO_PALETTE},
      {false, {BLACK, 0x55FFFF, 0xFF55FF, 0x123456}, NO_PALETTE},
      {false, {BLACK, 0xFF55FF, 0x55FFFF, WHITE},
       "colour map holds the colours of palette 1 high, background 0, but in another order, so CGA "
       "shows the pixels in other colours; cgapcx make P.PCX OUT.PCX renumbers the pixels to match"},
      {true, {WHITE, BLACK},
       "colour map holds no CGA colour on black; the program picks the foreground (cgapcx show "
       "--foreground previews one)"},
      // Palette 1 on white and palette 0 on blue, reordered: found whatever
      // order the palette's own colours come in.
      {false, {0xAAAAAA, WHITE, 0x00AAAA, 0xAA00AA},
       "colour map holds the colours of palette 1, background 15, but in another order, so CGA "
       "shows the pixels in other colours; cgapcx make P.PCX OUT.PCX renumbers the pixels to match"},
      {false, {0xAA0000, 0x0000AA, 0xAA5500, 0x00AA00},
       "colour map holds the colours of palette 0, background 1, but in another order, so CGA "
       "shows the pixels in other colours; cgapcx make P.PCX OUT.PCX renumbers the pixels to match"},
      {false, {0x123456, 0x55FFFF, 0xFF55FF, WHITE}, NO_PALETTE},
  };
  for (const auto& c : cases) {
    const check_result r = check(with_colour_map(picture(sound_data(), c.wide), c.map));
    // The verdict line and the colour line, and no findings, as the data is sound.
    ASSERT_EQ(r.lines.size(), 2u) << c.line;
    EXPECT_EQ(r.lines[1], c.line);
    // A map that holds no CGA palette, or holds one in another order, is reported but does not
    // make the picture unsound.
    EXPECT_TRUE(r.sound) << c.line;
  }
}


// The decoder on its own, at the edges that decide its results.
TEST(decode_rle, decodes_and_reports_each_oddity) {
  // Each row is filled by position, so the values must follow the order of the members below, and
  // a new member needs a value in every row.
  const struct {
    const char* name;
    bytes in;
    std::size_t line_bytes, lines;
    // The result has the full line_bytes * lines bytes even when the input runs out; what was not
    // decoded stays 0. So {1, 2, 3} for two lines of 2 gives {1, 2, 3, 0}.
    bytes pixels;
    // used counts the input bytes consumed, zero-length runs included, and trailing what is left
    // once the lines are full. They add up to the input's size except for a count with no value,
    // which is in neither: {1, 0xC4} gives used 1 and trailing 0. A run past the last line is
    // clipped to it: {9, 0xC3, 7, 5} decodes 2 bytes, uses 3 and leaves 1.
    std::size_t lines_complete, decoded, used, trailing;
    bool truncated;
    // Both first_ values are offsets of the run's count byte in the input, without any header. In
    // {1, 0xC2, 7, 8} with lines of 2, the run begins at offset 1 and fills the end of one line
    // and the start of the next.
    std::size_t runs_across, first_run_across, zero_runs, first_zero_run;
  } cases[] = {
      {"literals", {1, 2, 3, 4}, 2, 2, {1, 2, 3, 4}, 2, 4, 4, 0, false, 0, 0, 0, 0},
      {"run to a line end", {0xC2, 7, 0xC2, 8}, 2, 2, {7, 7, 8, 8}, 2, 4, 4, 0, false, 0, 0, 0, 0},
      {"a run of one", {0xC1, 0xC5, 9}, 2, 1, {0xC5, 9}, 1, 2, 3, 0, false, 0, 0, 0, 0},
      {"run across a line end", {1, 0xC2, 7, 8}, 2, 2, {1, 7, 7, 8}, 2, 4, 4, 0, false, 1, 1, 0, 0},
      {"run past the last line", {9, 0xC3, 7, 5}, 2, 1, {9, 7}, 1, 2, 3, 1, false, 1, 1, 0, 0},
      {"zero-length runs", {0xC0, 1, 2, 0xC0, 3, 4}, 2, 1, {2, 4}, 1, 2, 6, 0, false, 0, 0, 2, 0},
      {"truncated", {1, 2, 3}, 2, 2, {1, 2, 3, 0}, 1, 3, 3, 0, true, 0, 0, 0, 0},
      {"count with no value", {1, 0xC4}, 2, 2, {1, 0, 0, 0}, 0, 1, 1, 0, true, 0, 0, 0, 0},
      {"empty", {}, 2, 2, {0, 0, 0, 0}, 0, 0, 0, 0, true, 0, 0, 0, 0},
      {"trailing", {1, 2, 0x0C, 0xC0}, 2, 1, {1, 2}, 1, 2, 2, 2, false, 0, 0, 0, 0},
      {"longest run", {0xFF, 3}, 63, 1, bytes(63, 3), 1, 63, 2, 0, false, 0, 0, 0, 0},
      {"no lines asked", {1, 2}, 80, 0, {}, 0, 0, 0, 2, false, 0, 0, 0, 0},
      {"lines of one byte, cut short", {1, 2}, 1, 4, {1, 2, 0, 0}, 2, 2, 2, 0, true, 0, 0, 0, 0},
      {"lines of no bytes", {1, 2}, 0, 3, {}, 3, 0, 0, 2, false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const rle_decoded d = decode_rle(c.in.data(), c.in.size(), c.line_bytes, c.lines);
    EXPECT_EQ(d.pixels, c.pixels) << c.name;
    EXPECT_EQ(d.lines_complete, c.lines_complete) << c.name;
    EXPECT_EQ(d.decoded, c.decoded) << c.name;
    EXPECT_EQ(d.used, c.used) << c.name;
    EXPECT_EQ(d.trailing, c.trailing) << c.name;
    EXPECT_EQ(d.truncated, c.truncated) << c.name;
    EXPECT_EQ(d.runs_across_lines, c.runs_across) << c.name;
    // With no such run the offset has no meaning, and 0 is also a valid offset for a run at the
    // very start, so it is compared only when the count is above zero.
    if (c.runs_across > 0) {
      EXPECT_EQ(d.first_run_across, c.first_run_across) << c.name;
    }
    EXPECT_EQ(d.zero_runs, c.zero_runs) << c.name;
    if (c.zero_runs > 0) {
      EXPECT_EQ(d.first_zero_run, c.first_zero_run) << c.name;
    }
  }
}

TEST(decode_rle, a_full_screen_of_runs_decodes_whole) {
  const bytes data = sound_data();
  const rle_decoded d = decode_rle(data.data(), data.size(), 80, 200);
  // An ASSERT, since the loop below indexes up to 199 * 80 + 63 and would read past a shorter
  // result.
  ASSERT_EQ(d.pixels.size(), 16000u);
  EXPECT_FALSE(d.truncated);
  EXPECT_EQ(d.lines_complete, 200u);
  EXPECT_EQ(d.trailing, 0u);
  EXPECT_EQ(d.runs_across_lines + d.zero_runs, 0u);
  for (std::size_t line = 0; line < 200; ++line) {
    EXPECT_EQ(d.pixels[line * 80], line) << line;
    EXPECT_EQ(d.pixels[line * 80 + 62], line) << line;
    EXPECT_EQ(d.pixels[line * 80 + 63], 0x55) << line;
  }
}

// Every palette and background, and every foreground, comes back from the
// colour map written for it.
TEST(choice_from_colour_map, reads_back_every_choice_from_its_map) {
  // 3 palettes, 2 intensities and 16 backgrounds give 96 choices. Backgrounds that equal one of
  // the palette's own colours are among them, so a repeated colour in the map must not confuse the
  // lookup.
  for (const int palette : {0, 1, 2})
    for (const bool high : {false, true})
      for (int background = 0; background < 16; ++background) {
        const cga_choice c = cga_choice::four_colours(palette, high, background);
        const auto map = c.colour_map();
        // The second argument is the picture's bits per pixel: 2 looks for a four-colour palette,
        // 1 in the loop below for a foreground on black.
        const auto back = choice_from_colour_map(map.data(), 2);
        ASSERT_TRUE(back) << c.describe();
        // The mode tells palette 2, shown in mode 5, from palettes 0 and 1 in mode 4; the
        // description compared next covers palette, intensity and background.
        EXPECT_EQ(back->mode(), c.mode()) << c.describe();
        EXPECT_EQ(back->describe(), c.describe());
      }
  // Foreground 0 is included: black on black gives two equal entries and must still be read back
  // as a choice.
  for (int foreground = 0; foreground < 16; ++foreground) {
    const cga_choice c = cga_choice::two_colours(foreground);
    const auto back = choice_from_colour_map(c.colour_map().data(), 1);
    ASSERT_TRUE(back) << foreground;
    EXPECT_EQ(back->mode(), 6);
    EXPECT_EQ(back->foreground(), foreground);
  }
}

TEST(choice_from_colour_map, refuses_what_no_mode_shows) {
  cga_choice four;  // palette 1, background 0
  auto map = four.colour_map();
  // The same map is one that the test above reads back at 2 bits per pixel, so here only the pixel
  // depth can cause the refusal.
  EXPECT_FALSE(choice_from_colour_map(map.data(), 4));  // no CGA mode has 16 colours
  EXPECT_FALSE(choice_from_colour_map(map.data(), 8));
  map[3] = 0x54;  // cyan, one step off
  EXPECT_FALSE(choice_from_colour_map(map.data(), 2));
  const cga_choice two = cga_choice::two_colours(15);
  auto mono = two.colour_map();
  mono[0] = 0x55;  // mode 6 shows its foreground on black only
  EXPECT_FALSE(choice_from_colour_map(mono.data(), 1));
  // Holds the choice that a default-made cga_choice stands for: 0x20 selects palette 1, without
  // the 0x10 of the high palette and with background 0.
  EXPECT_EQ(four.colour_select(), 0x20);
}

}  // namespace

namespace {

// Takes the header by value and returns the changed copy, so one valid header can serve many cases
// and calls can be nested to change two fields, as "corners out of order" does.
bytes with_word(bytes h, std::size_t at, unsigned v) {
  put_word(h, at, v);
  return h;
}
// The same for a field of one byte, such as the encoding at offset 2.
bytes with_byte(bytes h, std::size_t at, std::uint8_t v) {
  h[at] = v;
  return h;
}

// The hint after each refused field, where the header makes its cause plain,
// and none where a guess would mislead; and the verdict for cgapcx make.
TEST(check_picture, hints_say_why_a_field_holds_what_it_does) {
  // Passes every rule, so a case that starts from it shows lines only for the fields it changes.
  const bytes ok = valid_header();
  // The bytes_per_line hint appears when the value fits the picture's own width, exactly or
  // rounded up to an even number. 100 pixels at 1 bit need 13 bytes, so 13 and 14 are explained
  // and 15 is not. 96 pixels need 12, already even, so 13 gets no hint.
  const struct {
    const char* name;
    // The size comes from the corners: x from 10 to 319 is 310 wide. Sizes other than 320 x 200
    // and 640 x 200 need --fit, even by one row as in 320 x 201. If a maximum is below its minimum
    // there is no size, and cgapcx make refuses the header.
    bytes header;
    // The picture's size is explained once: at 300 x 240 the x_max line gives it and the y_max
    // line has no hint. The planes hint depends on the depth too: 4 planes of 1 bit are explained
    // as EGA's 16 colours, while 2 planes of 2 bits get only the general words.
    lines expected;
  } cases[] = {
      {"left edge", with_word(ok, 4, 10),
       {"x_min is 10, must be 0 (the picture's left edge is not at the screen's)",
        "cgapcx make --fit P.PCX OUT.PCX turns it into a picture that pcxarray accepts, scaled "
        "from 310 x 200 to the screen"}},
      {"top edge", with_word(ok, 6, 5),
       {"y_min is 5, must be 0 (the picture's top edge is not at the screen's)",
        "cgapcx make --fit P.PCX OUT.PCX turns it into a picture that pcxarray accepts, scaled "
        "from 320 x 195 to the screen"}},
      {"corners out of order", with_word(with_word(ok, 4, 400), 8, 319),
       {"x_min is 400, must be 0 (the picture's left edge is not at the screen's)",
        "cgapcx make cannot turn it into an accepted picture: zero width or height (x "
        "400..319, y 0..199)"}},
      {"rows out of order", with_word(with_word(ok, 6, 300), 10, 199),
       {"y_min is 300, must be 0 (the picture's top edge is not at the screen's)",
        "cgapcx make cannot turn it into an accepted picture: zero width or height (x 0..319, "
        "y 300..199)"}},
      {"300 wide, its width as h_res", pcx_header_of(2, 1, 300, 200, 300, 200, 75),
       {"x_max is 299, must be 319 or 639 (the picture is 300 x 200; accepted pictures are 320 "
        "x 200 or 640 x 200)",
        "h_res is 300, must be 320 or 640 (the picture's width; accepted pictures hold the CGA "
        "screen size)",
        "bytes_per_line is 75, must be 80 (a line of 300 pixels at 2 bits per pixel in a plane)",
        "cgapcx make --fit P.PCX OUT.PCX turns it into a picture that pcxarray accepts, scaled "
        "from 300 x 200 to the screen"}},
      {"320 x 240, its height as v_res", pcx_header_of(2, 1, 320, 240, 320, 240, 80),
       {"y_max is 239, must be 199 (the picture is 320 x 240; accepted pictures are 320 x 200 "
        "or 640 x 200)",
        "v_res is 240, must be 200 (the picture's height; accepted pictures hold the CGA "
        "screen size)",
        "cgapcx make --fit P.PCX OUT.PCX turns it into a picture that pcxarray accepts, scaled "
        "from 320 x 240 to the screen"}},
      {"dots per inch unlike", pcx_header_of(2, 1, 320, 200, 72, 96, 80),
       {"h_res is 72, must be 320 or 640",
        "v_res is 96, must be 200",
        "cgapcx make P.PCX OUT.PCX turns it into a picture that pcxarray accepts"}},
      {"v_res 0 alone", pcx_header_of(2, 1, 320, 200, 320, 0, 80),
       {"v_res is 0, must be 200 (0 here; accepted pictures hold the screen size)",
        "cgapcx make P.PCX OUT.PCX turns it into a picture that pcxarray accepts"}},
      {"stored", with_byte(ok, 2, 0),
       {"encoding is 0, must be 1 (stored without run-length encoding)",
        "cgapcx make P.PCX OUT.PCX turns it into a picture that pcxarray accepts"}},
      {"encoding 2", with_byte(ok, 2, 2),
       {"encoding is 2, must be 1",
        "cgapcx make cannot turn it into an accepted picture: unknown encoding 2"}},
      {"EGA planes", pcx_header_of(1, 4, 640, 200, 640, 200, 80),
       {"planes is 4, must be 1 (16 colours in 4 bit planes, as EGA keeps them)",
        "cgapcx make P.PCX OUT.PCX turns it into a picture that pcxarray accepts"}},
      {"2 planes of 2 bits", pcx_header_of(2, 2, 320, 200, 320, 200, 80),
       {"planes is 2, must be 1 (several planes; accepted pictures have 1)",
        "cgapcx make P.PCX OUT.PCX turns it into a picture that pcxarray accepts"}},
      {"100 wide at 1 bit, padded", pcx_header_of(1, 1, 100, 200, 640, 200, 14),
       {"x_max is 99, must be 319 or 639 (the picture is 100 x 200; accepted pictures are 320 "
        "x 200 or 640 x 200)",
        "bytes_per_line is 14, must be 80 (a line of 100 pixels at 1 bit per pixel in a plane)",
        "cgapcx make --fit P.PCX OUT.PCX turns it into a picture that pcxarray accepts, scaled "
        "from 100 x 200 to the screen"}},
      {"100 wide at 1 bit, unpadded", pcx_header_of(1, 1, 100, 200, 640, 200, 13),
       {"x_max is 99, must be 319 or 639 (the picture is 100 x 200; accepted pictures are 320 "
        "x 200 or 640 x 200)",
        "bytes_per_line is 13, must be 80 (a line of 100 pixels at 1 bit per pixel in a plane)",
        "cgapcx make --fit P.PCX OUT.PCX turns it into a picture that pcxarray accepts, scaled "
        "from 100 x 200 to the screen"}},
      {"100 wide at 1 bit, 15 bytes", pcx_header_of(1, 1, 100, 200, 640, 200, 15),
       {"x_max is 99, must be 319 or 639 (the picture is 100 x 200; accepted pictures are 320 "
        "x 200 or 640 x 200)",
        "bytes_per_line is 15, must be 80",
        "cgapcx make --fit P.PCX OUT.PCX turns it into a picture that pcxarray accepts, scaled "
        "from 100 x 200 to the screen"}},
      {"104 wide at 1 bit, 14 bytes", pcx_header_of(1, 1, 104, 200, 640, 200, 14),
       {"x_max is 103, must be 319 or 639 (the picture is 104 x 200; accepted pictures are 320 "
        "x 200 or 640 x 200)",
        "bytes_per_line is 14, must be 80 (a line of 104 pixels at 1 bit per pixel in a plane)",
        "cgapcx make --fit P.PCX OUT.PCX turns it into a picture that pcxarray accepts, scaled "
        "from 104 x 200 to the screen"}},
      {"8 bits, 1 plane, 640 x 200", pcx_header_of(8, 1, 640, 200, 640, 200, 640),
       {"bits_per_pixel is 8, must be 1 or 2 (256 colours; CGA graphics shows 4 at 320 x 200 "
        "or 2 at 640 x 200)",
        "bytes_per_line is 640, must be 80 (a line of 640 pixels at 8 bits per pixel in a "
        "plane)",
        "cgapcx make P.PCX OUT.PCX turns it into a picture that pcxarray accepts"}},
      {"4 bits, 320 x 201", pcx_header_of(4, 1, 320, 201, 320, 200, 160),
       {"bits_per_pixel is 4, must be 1 or 2 (16 colours; CGA graphics shows 4 at 320 x 200 or "
        "2 at 640 x 200)",
        "y_max is 200, must be 199 (the picture is 320 x 201; accepted pictures are 320 x 200 "
        "or 640 x 200)",
        "bytes_per_line is 160, must be 80 (a line of 320 pixels at 4 bits per pixel in a "
        "plane)",
        "cgapcx make --fit P.PCX OUT.PCX turns it into a picture that pcxarray accepts, scaled "
        "from 320 x 201 to the screen"}},
      {"5 bits", pcx_header_of(5, 1, 320, 200, 320, 200, 80),
       {"bits_per_pixel is 5, must be 1 or 2",
        "cgapcx make cannot turn it into an accepted picture: unsupported layout: 5 bits per "
        "pixel in 1 plane"}},
      {"8 bits in 2 planes", pcx_header_of(8, 2, 320, 200, 320, 200, 320),
       {"bits_per_pixel is 8, must be 1 or 2 (256 colours; CGA graphics shows 4 at 320 x 200 "
        "or 2 at 640 x 200)",
        "planes is 2, must be 1 (several planes; accepted pictures have 1)",
        "bytes_per_line is 320, must be 80 (a line of 320 pixels at 8 bits per pixel in a "
        "plane)",
        "cgapcx make cannot turn it into an accepted picture: unsupported layout: 8 bits per "
        "pixel in 2 planes"}},
      {"641 wide", pcx_header_of(1, 1, 641, 200, 640, 200, 81),
       {"x_max is 640, must be 319 or 639 (the picture is 641 x 200; accepted pictures are 320 "
        "x 200 or 640 x 200)",
        "bytes_per_line is 81, must be 80 (a line of 641 pixels at 1 bit per pixel in a plane)",
        "cgapcx make --fit P.PCX OUT.PCX turns it into a picture that pcxarray accepts, scaled "
        "from 641 x 200 to the screen"}},
      {"300 x 240", pcx_header_of(2, 1, 300, 240, 320, 200, 75),
       {"x_max is 299, must be 319 or 639 (the picture is 300 x 240; accepted pictures are 320 "
        "x 200 or 640 x 200)",
        "y_max is 239, must be 199",
        "bytes_per_line is 75, must be 80 (a line of 300 pixels at 2 bits per pixel in a plane)",
        "cgapcx make --fit P.PCX OUT.PCX turns it into a picture that pcxarray accepts, scaled "
        "from 300 x 240 to the screen"}},
      {"x 50..20", with_word(with_word(ok, 4, 50), 8, 20),
       {"x_min is 50, must be 0 (the picture's left edge is not at the screen's)",
        "x_max is 20, must be 319 or 639",
        "cgapcx make cannot turn it into an accepted picture: zero width or height (x 50..20, "
        "y 0..199)"}},
      {"96 wide at 1 bit, 13 bytes", pcx_header_of(1, 1, 96, 200, 640, 200, 13),
       {"x_max is 95, must be 319 or 639 (the picture is 96 x 200; accepted pictures are 320 x "
        "200 or 640 x 200)",
        "bytes_per_line is 13, must be 80",
        "cgapcx make --fit P.PCX OUT.PCX turns it into a picture that pcxarray accepts, scaled "
        "from 96 x 200 to the screen"}},
  };
  for (const auto& c : cases) {
    const check_result r = check(c.header);
    EXPECT_FALSE(r.accepted) << c.name;
    // Whole lines are compared, so a hint that appears where none is expected fails as surely as a
    // missing one.
    EXPECT_EQ(r.lines, c.expected) << c.name;
  }
}

// The one line for build systems, for each kind of verdict.
TEST(check_picture, the_build_line_gives_the_verdict_as_words) {
  const std::uint32_t BLACK = 0x000000, WHITE = 0xFFFFFF;
  // Without its last byte the data ends in the count of the final run of 17, with no value after
  // it. The header still passes, so the line must say accepted=1 with sound=0.
  bytes cut = picture(sound_data());
  cut.pop_back();
  const struct {
    const char* name;
    bytes file;
    // A refused file gives accepted=0 and nothing more; without a CGA choice the line ends at
    // mode=none. The numbers after colours= are the CGA colours of pixel values 0, 1, 2 and so on,
    // such as 8,3,4,7 for palette 2 on colour 8. The description comes last, as its text holds
    // spaces and commas.
    std::string line;
  } cases[] = {
      {"refused", with_byte(valid_header(), 0, 11), "accepted=0"},
      {"no CGA colours", picture(sound_data()), "accepted=1 sound=1 width=320 mode=none"},
      {"cut short", cut, "accepted=1 sound=0 width=320 mode=none"},
      {"palette 1 high",
       with_colour_map(picture(sound_data()), {BLACK, 0x55FFFF, 0xFF55FF, WHITE}),
       "accepted=1 sound=1 width=320 mode=4 colour_select=0x30 bits_per_pixel=2 "
       "colours=0,11,13,15 description=palette 1 high, background 0"},
      {"palette 2 on grey",
       with_colour_map(picture(sound_data()), {0x555555, 0x00AAAA, 0xAA0000, 0xAAAAAA}),
       "accepted=1 sound=1 width=320 mode=5 colour_select=0x28 bits_per_pixel=2 "
       "colours=8,3,4,7 description=palette 2, background 8"},
      {"foreground 14", with_colour_map(picture(sound_data(), true), {BLACK, 0xFFFF55}),
       "accepted=1 sound=1 width=640 mode=6 colour_select=0x0E bits_per_pixel=1 colours=0,14 "
       "description=foreground 14"},
  };
  for (const auto& c : cases) {
    const check_result r = check(c.file);
    EXPECT_EQ(build_line(r), c.line) << c.name;
  }
  // The fields of the result itself.
  const check_result r =
      check(with_colour_map(picture(sound_data(), true), {BLACK, 0xFFFF55}));
  EXPECT_TRUE(r.accepted);
  EXPECT_TRUE(r.sound);
  EXPECT_EQ(r.width, 640u);
  EXPECT_TRUE(r.failed_fields.empty());
  // Stops the test if no choice was found, since the next line dereferences it.
  ASSERT_TRUE(r.choice);
  EXPECT_EQ(*r.choice, cga_choice::two_colours(14));
  // A picture can be accepted and sound and still have no choice, so code that uses the result
  // must test it first.
  EXPECT_FALSE(check(picture(sound_data())).choice);
}

}  // namespace
