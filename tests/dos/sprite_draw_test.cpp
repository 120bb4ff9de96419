// dos/cga_sprite.c on the host, compiled as strict C89 by gcc and by clang
// (tests/dos/CMakeLists.txt links each into a copy of these tests), with
// video memory as an array. Every drawing is compared, pixel for pixel,
// with a model written here a pixel at a time: a picture of pixel values
// that a sprite or a map is put into by the definition of what they show.
// Data come from the packer (src/cga/sprite_data.h), whose bytes
// sprite_data_test.cpp checks by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "sprite_data.h"

extern "C" {
#include "cga_sprite.h"
}

namespace {

using bytes = std::vector<std::uint8_t>;

// Bytes around the picture and video memory that nothing may touch.
constexpr std::size_t GUARD = 256;
// The value fills fresh buffers as well as guards, so a byte that still holds it after a drawing
// counts as not written.
constexpr std::uint8_t GUARD_BYTE = 0xA5;
// Both modes have 200 lines of 80 bytes; only the number of pixels in a line differs between them.
constexpr int LINES = 200;

// Video memory on the host: the two banks, guard bytes after them, and
// every access counted. A read or copy must stay inside one bank's 8000
// bytes of lines.
struct video_memory {
  // The underscore keeps the member apart from the type bytes, which its own initialiser names.
  bytes bytes_ = bytes(CGA_VIDEO_BYTES + GUARD, GUARD_BYTE);
  // Accesses that were refused. They fail no test at the moment they happen; video_trouble()
  // reports them after the drawing.
  unsigned long outside = 0;
  // Counts refused accesses too, so 0 means that the routine did not touch video memory at all,
  // not even to read it. The tests of damaged records rely on that.
  unsigned long calls = 0;

  bool inside(unsigned offset, unsigned count) {
    ++calls;
    const unsigned in_bank = offset & (CGA_ODD_BANK - 1);
    if (offset >= CGA_VIDEO_BYTES || in_bank + count > 8000 || count == 0) {
      ++outside;
      return false;
    }
    return true;
  }
};
video_memory video;

}  // namespace

// The routines under test write to the screen through this function, which the test supplies in
// place of the real one. A range that inside() refuses is dropped and only counted, so a wrong
// offset ends as a failed test and not as damage to the host's memory.
extern "C" void cga_video_copy(unsigned offset, const unsigned char* line, unsigned count) {
  if (video.inside(offset, count)) std::memcpy(video.bytes_.data() + offset, line, count);
}

// After a refused range the caller's line is left as it was, and the count in outside tells of it.
extern "C" void cga_video_read(unsigned offset, unsigned char* line, unsigned count) {
  if (video.inside(offset, count)) std::memcpy(line, video.bytes_.data() + offset, count);
}

namespace {

// ---- The model: pixels, and nothing of the routine's bytes ----

// A picture of the mode, kept as the 16000 bytes it is, but read and
// written only a pixel at a time: pixel x of line y is in byte
// y * 80 + x * bits / 8, the leftmost of a byte in its highest bits.
struct picture {
  // Either 1 or 2 in these tests. The width follows from it, and get() and set() derive their
  // masks from it.
  int bits = 2;
  int width = 320;
  bytes data = bytes(CGA_PICTURE_BYTES, 0);

  // 8 / bits pixels to a byte and 80 bytes to a line: 4 * 80 = 320 pixels at 2 bits, 8 * 80 = 640
  // at 1 bit.
  explicit picture(int bits_per_pixel) : bits(bits_per_pixel), width(8 / bits_per_pixel * 80) {}
  // Takes a copy of the 16000 bytes, so the source may be a temporary, as it is where the screen
  // is read back for a comparison.
  picture(int bits_per_pixel, const std::uint8_t* from) : picture(bits_per_pixel) {
    std::copy_n(from, CGA_PICTURE_BYTES, data.begin());
  }
  // Coordinates are long because the tests place things at INT_MAX and the model then adds a
  // column or row to that. The sum would overflow an int; it fits where long is wider, as on
  // 64-bit Linux.
  bool on(long x, long y) const { return x >= 0 && x < width && y >= 0 && y < LINES; }
  // How far the pixel's bits lie above the lowest bit of their byte. At 2 bits, pixel 5 is the
  // second of its byte: 5 * 2 % 8 = 2, and 8 - 2 - 2 = 4, so it is in bits 4 and 5. x must not be
  // negative, as the remainder would then be negative too; callers ask on() first.
  int shift(long x) const { return 8 - bits - static_cast<int>(x * bits % 8); }
  std::uint8_t& byte(long x, long y) {
    return data[static_cast<std::size_t>(y * 80 + x * bits / 8)];
  }
  // The shift binds tighter than the &, so the pixel is moved down first and masked afterwards.
  int get(long x, long y) const {
    return data[static_cast<std::size_t>(y * 80 + x * bits / 8)] >> shift(x) & ((1 << bits) - 1);
  }
  // Clears the pixel's own bits and puts the value there, leaving its neighbours in the byte
  // alone. At 2 bits, pixel 5 has the mask 0x30, and value 3 turns a byte of 0x00 into 0x30. A
  // value of 1 << bits or more would spill into the pixel on the left.
  void set(long x, long y, int value) {
    const int mask = ((1 << bits) - 1) << shift(x);
    byte(x, y) = static_cast<std::uint8_t>((byte(x, y) & ~mask) | value << shift(x));
  }
};

// Says where the pixels differ first, or "" when they do not.
std::string first_difference(const picture& got, const picture& want) {
  // The quick way out for drawings that agree. The sweeps below compare thousands of pictures, and
  // going through them by pixel is needed only to name the place of a difference.
  if (got.data == want.data) return "";
  for (int y = 0; y < LINES; ++y)
    for (int x = 0; x < want.width; ++x)
      if (got.get(x, y) != want.get(x, y))
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
               std::to_string(got.get(x, y)) + ", want " + std::to_string(want.get(x, y));
  return "";
}

// The same seed gives the same picture on every run, since the standard fixes the sequence of
// mt19937, so a failure can be repeated. A random background also shows a pixel wrongly cleared or
// wrongly kept, which a plain one could hide.
picture random_picture(int bits, unsigned seed) {
  std::mt19937 rng(seed);
  picture p(bits);
  for (int y = 0; y < LINES; ++y)
    for (int x = 0; x < p.width; ++x) p.set(x, y, static_cast<int>(rng() % (1u << bits)));
  return p;
}

// A sprite as the model knows it: values and transparency per pixel.
struct model_sprite {
  int width, height, bits;
  // One entry a frame, each with its pixels and transparency flags row by row: column c of row r
  // is at r * width + c.
  std::vector<sprite_frame> frames;
};

// Frames with holes: a transparent border column on one side, a hole in
// the middle, a transparent corner, and opaque pixels of every value,
// 0 included (which must be drawn, not left out).
model_sprite make_sprite(int width, int height, int bits, int frames) {
  // The pattern depends on the frame number, so that drawing the wrong frame gives a picture that
  // differs.
  model_sprite s{width, height, bits, {}};
  for (int f = 0; f < frames; ++f) {
    sprite_frame frame;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // A disc around the middle that grows with the frame. Frame 0 has a squared distance below
        // 1, the centre pixel alone; frame 1 has one below 4, which is a block of 3 x 3 pixels.
        const bool hole = (x - width / 2) * (x - width / 2) + (y - height / 2) * (y - height / 2) <
                          (f + 1) * (f + 1);
        // Even frames lose column 0 and odd ones the last column. The corner x + y < f is empty in
        // frame 0, one pixel in frame 1 and three in frame 2.
        const bool edge = (f % 2 == 0 ? x == 0 : x == width - 1) || (x + y < f);
        frame.transparent.push_back(hole || edge || (x * 7 + y * 3 + f) % 5 == 0);
        // Transparent pixels get a value as well, so that only the flag, and not the colour, can
        // tell a hole from a drawn pixel.
        frame.pixels.push_back(static_cast<std::uint8_t>((x + 2 * y + f) % (1 << bits)));
      }
    s.frames.push_back(frame);
  }
  return s;
}

// Clipping is decided for each pixel alone, with no rectangle worked out beforehand. That keeps
// the model free of the edge arithmetic it is there to check. Transparent pixels leave what p
// already holds, so several calls in a row give overlapping sprites in drawing order.
void model_draw(picture& p, const model_sprite& s, int frame, long x, long y) {
  const sprite_frame& f = s.frames[static_cast<std::size_t>(frame)];
  for (int r = 0; r < s.height; ++r)
    for (int c = 0; c < s.width; ++c) {
      const std::size_t i = static_cast<std::size_t>(r) * s.width + c;
      if (!f.transparent[i] && p.on(x + c, y + r)) p.set(x + c, y + r, f.pixels[i]);
    }
}

// A packed sprite with its record; data is exactly as long as it must be,
// so that AddressSanitizer sees a read past it.
struct routine_sprite {
  // Owns the bytes that record.data points to. A copy of a routine_sprite would have a record
  // still pointing into the original, so the tests build one in place and pass it by reference.
  packed_sprite packed;
  cga_sprite record{};

  explicit routine_sprite(const model_sprite& s)
      : packed(pack_sprite(static_cast<unsigned>(s.width), static_cast<unsigned>(s.height),
                           static_cast<unsigned>(s.bits), s.frames)) {
    // Filled by position, so the order here must stay that of cga_sprite's fields. It has to come
    // after packing, when the data have their final address.
    record = {packed.width,  packed.height,        packed.frames,
              packed.shifts, packed.bytes_per_row, packed.data.data()};
  }
};

// The 16000-byte buffer with guard bytes either side.
struct guarded_buffer {
  // The picture's part starts out as guard bytes too. Tests that never call set() use this to see
  // which bytes were drawn.
  bytes all = bytes(GUARD + CGA_PICTURE_BYTES + GUARD, GUARD_BYTE);
  std::uint8_t* picture_bytes() { return all.data() + GUARD; }
  // b must be no longer than a picture, or it would run over the guard bytes behind it.
  void set(const bytes& b) { std::copy(b.begin(), b.end(), all.begin() + GUARD); }
  bool guards_intact() const {
    return std::all_of(all.begin(), all.begin() + GUARD,
                       [](std::uint8_t v) { return v == GUARD_BYTE; }) &&
           std::all_of(all.end() - GUARD, all.end(),
                       [](std::uint8_t v) { return v == GUARD_BYTE; });
  }
};

// Video memory from a linear picture, and back: line y at (y % 2) * 0x2000
// + y / 2 * 80, written out here apart from the routine.
unsigned line_offset(int y) {
  return (y % 2 == 0 ? 0u : 0x2000u) + static_cast<unsigned>(y / 2) * 80u;
}

// To be called before each use of the screen routines that is checked. It refills the 192 bytes
// between the banks and those after them, which video_trouble() looks at, and sets the counters
// back, so that they tell only of what the routine does next.
void set_video(const bytes& linear) {
  std::fill(video.bytes_.begin(), video.bytes_.end(), GUARD_BYTE);
  for (int y = 0; y < LINES; ++y)
    std::copy_n(linear.begin() + y * 80, 80, video.bytes_.begin() + line_offset(y));
  video.outside = video.calls = 0;
}

// Reads the array directly and not through cga_video_read(), so that looking at the result does
// not add to the counters.
bytes linear_of_video() {
  bytes out(CGA_PICTURE_BYTES);
  for (int y = 0; y < LINES; ++y)
    std::copy_n(video.bytes_.begin() + line_offset(y), 80, out.begin() + y * 80);
  return out;
}

// Nothing written between or after the banks, nothing outside them asked.
std::string video_trouble() {
  if (video.outside != 0) return std::to_string(video.outside) + " accesses outside the banks";
  // Checks a range that includes from and leaves out to.
  auto untouched = [](std::size_t from, std::size_t to) {
    return std::all_of(video.bytes_.begin() + static_cast<std::ptrdiff_t>(from),
                       video.bytes_.begin() + static_cast<std::ptrdiff_t>(to),
                       [](std::uint8_t v) { return v == GUARD_BYTE; });
  };
  // The lines of a bank fill 8000 of its 8192 bytes. The first range is the rest of the even bank;
  // the second runs from the end of the odd bank's lines to the end of the guard bytes.
  if (!untouched(8000, 0x2000) || !untouched(0x2000 + 8000, video.bytes_.size()))
    return "written between or after the banks";
  return "";
}

// Draws with both forms from the same picture and checks them against the
// model drawn the same way: the buffer pixel for pixel, its guards, and
// the screen line for line against the buffer.
void expect_same(const picture& before, const picture& want,
                 const std::function<int(std::uint8_t*)>& linear,
                 const std::function<int()>& screen, const std::string& where) {
  // An ASSERT in here leaves only this function, not the test that called it. Callers in a loop
  // must therefore look at HasFatalFailure() after each call, or they would go on through every
  // remaining position.
  guarded_buffer buffer;
  buffer.set(before.data);
  ASSERT_EQ(linear(buffer.picture_bytes()), CGA_OK) << where;
  // Compared before the guards, so that a wrong pixel is reported with its coordinates first.
  const std::string wrong = first_difference(picture(want.bits, buffer.picture_bytes()), want);
  ASSERT_EQ(wrong, "") << where;
  ASSERT_TRUE(buffer.guards_intact()) << where << ": written outside the buffer";

  // The screen starts from the same picture as the buffer did, not from the buffer's result, so
  // the two forms are checked independently.
  set_video(before.data);
  ASSERT_EQ(screen(), CGA_OK) << where;
  ASSERT_EQ(video_trouble(), "") << where;
  ASSERT_EQ(first_difference(picture(want.bits, linear_of_video().data()), want), "")
      << where << ": on the screen";
}

// ---- Sprites ----

struct sprite_case {
  const char* name;
  int width, height, bits, frames;
};

// Widths that end inside a byte and on a byte's end, in both modes.
const sprite_case SPRITES[] = {
    {"13 x 7 at 2 bits, 3 frames", 13, 7, 2, 3},
    {"16 x 16 at 2 bits, 2 frames", 16, 16, 2, 2},
    {"21 x 5 at 1 bit, 3 frames", 21, 5, 1, 3},
    {"16 x 9 at 1 bit, 2 frames", 16, 9, 1, 2},
};

// Names the case, frame and position in a failure message, which is enough to repeat that single
// drawing.
std::string place(const sprite_case& c, int frame, long x, long y) {
  return std::string(c.name) + ", frame " + std::to_string(frame) + " at (" + std::to_string(x) +
         ", " + std::to_string(y) + ")";
}

void expect_sprite_drawn(const sprite_case& c, const model_sprite& m, const routine_sprite& r,
                         const picture& background, int frame, int x, int y) {
  // The model draws on a copy, since the caller uses the same background for the next position.
  picture want = background;
  model_draw(want, m, frame, x, y);
  const unsigned f = static_cast<unsigned>(frame);
  // The lambdas hold references to locals, which is fine as expect_same() calls them before it
  // returns and does not keep them.
  expect_same(
      background, want,
      [&](std::uint8_t* b) { return cga_sprite_draw_linear(b, &r.record, f, x, y); },
      [&] { return cga_sprite_draw(&r.record, f, x, y); }, place(c, frame, x, y));
}

// x runs from -width, where the sprite is just off the left side, to the picture's width, just off
// the right; at both ends the picture must stay as it was. For the sprite 7 lines tall, y is -3,
// 93 and 197, which shows its last 4 rows, all of them, and its first 3.
TEST(sprite_draw, every_x_at_every_shift_clipped_at_both_sides) {
  for (const sprite_case& c : SPRITES) {
    const model_sprite m = make_sprite(c.width, c.height, c.bits, c.frames);
    const routine_sprite r(m);
    // Checked before any drawing: if packing fails, there is nothing meaningful to compare.
    ASSERT_EQ(r.packed.error, "");
    const picture background = random_picture(c.bits, 7);
    // Rows cut at the top, whole, and cut at the bottom.
    for (int y : {-c.height / 2, 93, LINES - c.height / 2})
      for (int x = -c.width; x <= background.width; ++x) {
        // x + width starts at 0, so the remainder is never negative and the frame is always a
        // valid one. With 3 frames and 4 shifts, any 12 neighbouring x meet each pair of frame and
        // shift.
        expect_sprite_drawn(c, m, r, background, (x + c.width) % c.frames, x, y);
        if (HasFatalFailure()) return;
      }
  }
}

TEST(sprite_draw, every_y_clipped_at_top_and_bottom) {
  for (const sprite_case& c : SPRITES) {
    const model_sprite m = make_sprite(c.width, c.height, c.bits, c.frames);
    const routine_sprite r(m);
    const picture background = random_picture(c.bits, 11);
    const int right = background.width;
    // The first x leaves one column in view at the left, the last leaves two at the right, and
    // right - width ends exactly on the edge. For each of them y goes from wholly above the
    // picture to wholly below it.
    for (int x : {-c.width + 1, -1, 0, 3, 150, right - c.width, right - 2})
      for (int y = -c.height; y <= LINES; ++y) {
        expect_sprite_drawn(c, m, r, background, (y + c.height) % c.frames, x, y);
        if (HasFatalFailure()) return;
      }
  }
}

// At INT_MAX a routine that worked out x + width in an int would overflow, so the extremes test
// how it decides that nothing is visible. The places just past an edge must draw nothing either.
// The last four put the sprite over each corner, where it is clipped on two sides at once.
TEST(sprite_draw, far_out_positions_draw_nothing_and_corners_clip) {
  for (const sprite_case& c : SPRITES) {
    const model_sprite m = make_sprite(c.width, c.height, c.bits, c.frames);
    const routine_sprite r(m);
    const picture background = random_picture(c.bits, 13);
    const int right = background.width;
    const int places[][2] = {
        {INT_MIN, INT_MIN},    {INT_MAX, INT_MAX}, {INT_MIN, 0},    {0, INT_MAX},
        {INT_MIN + 1, 5},      {-c.width - 1, 0},  {right, 0},      {0, LINES},
        {0, -c.height - 1},    {-5, -3},           {right - 5, -3}, {-5, LINES - 3},
        {right - 5, LINES - 3}};
    for (const auto& at : places) {
      expect_sprite_drawn(c, m, r, background, c.frames - 1, at[0], at[1]);
      if (HasFatalFailure()) return;
    }
  }
}

// The second sprite is larger and has other holes, so each shows through the other's in places.
// Drawing in another order, or treating a hole as a colour, changes the result.
TEST(sprite_draw, overlapping_sprites_with_holes_in_order) {
  for (const sprite_case& c : SPRITES) {
    const model_sprite m = make_sprite(c.width, c.height, c.bits, c.frames);
    const model_sprite other = make_sprite(c.width + 3, c.height + 2, c.bits, 2);
    const routine_sprite r(m);
    const routine_sprite o(other);
    struct draw {
      bool other;
      int frame, x, y;
    };
    // Keeps to frames that both sprites have: 2 % frames is frame 2 with three frames and frame 0
    // with two.
    const draw draws[] = {{false, 0, 40, 50},
                          {true, 1, 43, 52},
                          {false, 1, 45, 51},
                          {true, 0, 41, 47},
                          {false, 2 % c.frames, 38, 49},
                          {true, 1, -2, LINES - 4},
                          {false, 0, 0, LINES - 5}};
    picture want = random_picture(c.bits, 17);
    // Copied before the model draws into want, so that both routines start from the untouched
    // background.
    const picture before = want;
    for (const draw& d : draws) model_draw(want, d.other ? other : m, d.frame, d.x, d.y);
    // Makes all the draws through whichever form it is given. It stops at the first result other
    // than CGA_OK and hands it on, so expect_same() reports it.
    auto all = [&](const std::function<int(const cga_sprite*, unsigned, int, int)>& one) {
      for (const draw& d : draws) {
        const int result =
            one(d.other ? &o.record : &r.record, static_cast<unsigned>(d.frame), d.x, d.y);
        if (result != CGA_OK) return result;
      }
      return CGA_OK;
    };
    expect_same(
        before, want,
        [&](std::uint8_t* b) {
          return all([b](const cga_sprite* s, unsigned f, int x, int y) {
            return cga_sprite_draw_linear(b, s, f, x, y);
          });
        },
        [&] { return all(cga_sprite_draw); }, c.name);
    if (HasFatalFailure()) return;
  }
}

// Runs the buffer and the screen side by side, each with its own saved bytes. The order at each
// place matters: the old sprite must be gone before the new place is saved, or part of it would be
// saved as background, and the save must come before the draw.
TEST(sprite_draw, save_and_restore_put_back_what_was_under) {
  for (const sprite_case& c : SPRITES) {
    const model_sprite m = make_sprite(c.width, c.height, c.bits, c.frames);
    const routine_sprite r(m);
    const unsigned size = cga_sprite_save_size(&r.record);
    // Room for the whole rectangle at any shift, wherever the sprite is; clipping does not make
    // the needed size smaller.
    ASSERT_EQ(size, r.record.height * r.record.bytes_per_row) << c.name;
    const picture background = random_picture(c.bits, 19);
    const bytes original = background.data;
    const int right = background.width;
    // A sprite moving from place to place: restore the old, save under the
    // new, draw it; what shows is the background and the sprite at the new
    // place only.
    const int path[][2] = {{10, 10},         {11, 10},
                           {13, 12},         {-3, -2},
                           {right - 7, 195}, {right - 1, LINES - 1},
                           {INT_MIN, 3},     {5, INT_MAX},
                           {-c.width, 0},    {right / 2 + 1, 100}};
    guarded_buffer buffer;
    buffer.set(original);
    set_video(original);
    // The bytes past size are guards that show a save writing more than the size it announced.
    bytes under(size + GUARD, GUARD_BYTE);
    bytes screen_under(size + GUARD, GUARD_BYTE);
    // Null until something has been saved, so that the first place is not preceded by a restore of
    // bytes that were never filled.
    const int* last = nullptr;
    for (const auto& at : path) {
      const std::string where = place(c, 0, at[0], at[1]);
      if (last != nullptr) {
        // Takes the position of the save, not the new one, since the saved bytes belong to that
        // place. Places wholly off the picture are restored as well, and must change nothing.
        ASSERT_EQ(cga_sprite_restore_linear(buffer.picture_bytes(), &r.record, last[0], last[1],
                                            under.data()),
                  CGA_OK);
        ASSERT_EQ(cga_sprite_restore(&r.record, last[0], last[1], screen_under.data()), CGA_OK);
        // The whole picture is compared and not just the rectangle, so that a restore that writes
        // beside it is seen too.
        ASSERT_TRUE(bytes(buffer.picture_bytes(), buffer.picture_bytes() + CGA_PICTURE_BYTES) ==
                    original)
            << where << ": the buffer is not as before";
        ASSERT_TRUE(linear_of_video() == original) << where << ": the screen is not as before";
      }
      ASSERT_EQ(
          cga_sprite_save_linear(buffer.picture_bytes(), &r.record, at[0], at[1], under.data()),
          CGA_OK);
      ASSERT_EQ(cga_sprite_save(&r.record, at[0], at[1], screen_under.data()), CGA_OK);
      ASSERT_TRUE(std::all_of(under.begin() + size, under.end(),
                              [](std::uint8_t v) { return v == GUARD_BYTE; }) &&
                  std::all_of(screen_under.begin() + size, screen_under.end(),
                              [](std::uint8_t v) { return v == GUARD_BYTE; }))
          << where << ": saved more than cga_sprite_save_size() bytes";
      ASSERT_EQ(cga_sprite_draw_linear(buffer.picture_bytes(), &r.record, 0, at[0], at[1]), CGA_OK);
      ASSERT_EQ(cga_sprite_draw(&r.record, 0, at[0], at[1]), CGA_OK);
      picture want = background;
      model_draw(want, m, 0, at[0], at[1]);
      ASSERT_EQ(first_difference(picture(c.bits, buffer.picture_bytes()), want), "") << where;
      ASSERT_EQ(first_difference(picture(want.bits, linear_of_video().data()), want), "")
          << where << ": on the screen";
      ASSERT_TRUE(buffer.guards_intact()) << where;
      ASSERT_EQ(video_trouble(), "") << where;
      // Points into path, which outlives the loop.
      last = at;
    }
  }
}

// ---- Damaged sprite records ----

struct sprite_damage {
  const char* what;
  // Changes one thing, or a few that belong together, in a copy of a sound record.
  std::function<void(cga_sprite&)> apply;
};

TEST(sprite_draw, damaged_records_are_refused_and_nothing_drawn) {
  const model_sprite m = make_sprite(13, 7, 2, 3);
  const routine_sprite r(m);
  const model_sprite m1 = make_sprite(21, 5, 1, 2);
  const routine_sprite r1(m1);
  // A sound row here is (13 * 2 + 7) / 8 + 1 = 5 bytes, so 4, 6 and the unshifted 4 are wrong, as
  // is 8 shifts, which goes with a row for 1 bit per pixel. Adding 0x10000 to the width, or making
  // the frames 0x10003, leaves the low 16 bits at the right values 13 and 3, so the check must not
  // cut the numbers down to 16 bits first.
  const sprite_damage damages[] = {
      {"width 0", [](cga_sprite& s) { s.width = 0; }},
      {"height 0", [](cga_sprite& s) { s.height = 0; }},
      {"no frames", [](cga_sprite& s) { s.frames = 0; }},
      {"shifts 0", [](cga_sprite& s) { s.shifts = 0; }},
      {"shifts 2", [](cga_sprite& s) { s.shifts = 2; }},
      {"shifts 16", [](cga_sprite& s) { s.shifts = 16; }},
      {"shifts 8 with a row for 2 bits", [](cga_sprite& s) { s.shifts = 8; }},
      {"a row a byte short", [](cga_sprite& s) { --s.bytes_per_row; }},
      {"a row a byte long", [](cga_sprite& s) { ++s.bytes_per_row; }},
      {"a row the unshifted width", [](cga_sprite& s) { s.bytes_per_row = (s.width * 2 + 7) / 8; }},
      {"no data", [](cga_sprite& s) { s.data = nullptr; }},
      {"a width that wraps 16 bits", [](cga_sprite& s) { s.width += 0x10000u; }},
      {"more frames than fit a segment", [](cga_sprite& s) { s.frames = 0xFFFFu; }},
      {"more rows than fit a segment", [](cga_sprite& s) { s.height = 0xFFFFu; }},
      {"frames past 16 bits", [](cga_sprite& s) { s.frames = 0x10003u; }},
      {"a row too wide for a segment",
       [](cga_sprite& s) {
         // A row of (32764 * 2 + 7) / 8 + 1 = 8192 bytes agrees with the width, so only the total
         // is wrong: 8192 * 4 shifts * 2 = 65536 bytes, one more than 16 bits can count.
         s.width = 32764;
         s.bytes_per_row = 8192;
         s.height = 1;
         s.frames = 1;
       }},
  };
  const picture background = random_picture(2, 23);
  const bytes original = background.data;
  for (const sprite_damage& d : damages) {
    // The copy still points at the sound sprite's data, so the damage is the only reason for a
    // refusal.
    cga_sprite s = r.record;
    d.apply(s);
    guarded_buffer buffer;
    buffer.set(original);
    set_video(original);
    // Sized from the sound record, as the damaged one gives a save size of 0.
    bytes under(r.record.height * r.record.bytes_per_row + GUARD, GUARD_BYTE);
    EXPECT_EQ(cga_sprite_data_size(&s), 0u) << d.what;
    EXPECT_EQ(cga_sprite_save_size(&s), 0u) << d.what;
    for (int x : {-3, 0, 5, 100}) {
      EXPECT_EQ(cga_sprite_draw_linear(buffer.picture_bytes(), &s, 0, x, 10), CGA_MALFORMED)
          << d.what;
      EXPECT_EQ(cga_sprite_draw(&s, 0, x, 10), CGA_MALFORMED) << d.what;
      EXPECT_EQ(cga_sprite_save_linear(buffer.picture_bytes(), &s, x, 10, under.data()),
                CGA_MALFORMED)
          << d.what;
      EXPECT_EQ(cga_sprite_restore_linear(buffer.picture_bytes(), &s, x, 10, under.data()),
                CGA_MALFORMED)
          << d.what;
      EXPECT_EQ(cga_sprite_save(&s, x, 10, under.data()), CGA_MALFORMED) << d.what;
      EXPECT_EQ(cga_sprite_restore(&s, x, 10, under.data()), CGA_MALFORMED) << d.what;
    }
    EXPECT_TRUE(bytes(buffer.picture_bytes(), buffer.picture_bytes() + CGA_PICTURE_BYTES) ==
                original)
        << d.what;
    EXPECT_TRUE(buffer.guards_intact()) << d.what;
    // The refusal has to come before the first access, reads included.
    EXPECT_EQ(video.calls, 0u) << d.what << ": video memory was used";
    // Neither save may have stored anything in the bytes it was given.
    EXPECT_TRUE(std::all_of(under.begin(), under.end(), [](std::uint8_t v) {
      return v == GUARD_BYTE;
    })) << d.what;
  }
  // 1 bit per pixel wants 8 shifts and its own row.
  cga_sprite s = r1.record;
  // The row of (21 + 7) / 8 + 1 = 4 bytes is right for 1 bit per pixel. With 4 shifts the sprite
  // would be at 2 bits and need (42 + 7) / 8 + 1 = 7.
  s.shifts = 4;
  EXPECT_EQ(cga_sprite_data_size(&s), 0u);
  // Sound records must give exactly the number of bytes the packer made, in both modes.
  EXPECT_EQ(cga_sprite_data_size(&r1.record), r1.packed.data.size());
  EXPECT_EQ(cga_sprite_data_size(&r.record), r.packed.data.size());
  EXPECT_EQ(cga_sprite_data_size(nullptr), 0u);
}

TEST(sprite_draw, a_frame_that_does_not_exist_is_refused) {
  const model_sprite m = make_sprite(13, 7, 2, 3);
  const routine_sprite r(m);
  const bytes original = random_picture(2, 29).data;
  // Frames count from 0, so 3 is the first that does not exist. The large ones would reach far
  // beyond the data, or wrap round, if they were multiplied by a frame's size unchecked.
  for (unsigned frame : {3u, 4u, 0xFFFFu, UINT_MAX}) {
    guarded_buffer buffer;
    buffer.set(original);
    set_video(original);
    EXPECT_EQ(cga_sprite_draw_linear(buffer.picture_bytes(), &r.record, frame, 10, 10),
              CGA_MALFORMED);
    EXPECT_EQ(cga_sprite_draw(&r.record, frame, 10, 10), CGA_MALFORMED);
    EXPECT_TRUE(bytes(buffer.picture_bytes(), buffer.picture_bytes() + CGA_PICTURE_BYTES) ==
                original);
    EXPECT_EQ(video.calls, 0u);
  }
  // Save and restore take no frame: the rectangle is the same for all.
  bytes under(cga_sprite_save_size(&r.record));
  EXPECT_EQ(cga_sprite_save(&r.record, 10, 10, under.data()), CGA_OK);
}

// The data size of records that are sound at the narrowest widths, and of
// rows that end a bit into a byte, and refused ones beside them.
TEST(sprite_draw, data_sizes_of_narrow_sprites) {
  struct size_case {
    unsigned width, height, frames, shifts, bytes_per_row, size;
  };
  // Each size other than 0 is frames * shifts * height * bytes_per_row * 2. For the fifth case
  // that is 2 * 8 * 1 * 4 * 2 = 128.
  const size_case cases[] = {
      {1, 3, 1, 4, 2, 48},   // 2 bits: (2 + 7) / 8 + 1 bytes a row
      {1, 3, 1, 8, 2, 96},   // 1 bit
      {9, 2, 1, 8, 3, 96},   // 9 bits: a bit into the second byte
      {9, 2, 1, 8, 2, 0},    // a row that leaves the ninth bit out
      {17, 1, 2, 8, 4, 128},
      {0, 3, 1, 4, 1, 0},    // no width, whatever the row says
  };
  const bytes data(256, 0);
  for (const size_case& c : cases) {
    const cga_sprite s{c.width, c.height, c.frames, c.shifts, c.bytes_per_row, data.data()};
    EXPECT_EQ(cga_sprite_data_size(&s), c.size)
        << c.width << " x " << c.height << ", shifts " << c.shifts << ", " << c.bytes_per_row
        << " bytes a row";
  }
  // And a 9-pixel 1-bit sprite, packed, is drawn at every shift.
  const model_sprite m = make_sprite(9, 2, 1, 1);
  const routine_sprite r(m);
  ASSERT_EQ(cga_sprite_data_size(&r.record), 96u);
  const picture background = random_picture(1, 59);
  // At 630 the 9 pixels end at 638, inside the line; at 632 the ninth would be pixel 640 and is
  // clipped.
  for (int x : {0, 1, 3, 7, 630, 632})
    expect_sprite_drawn({"9 x 2 at 1 bit", 9, 2, 1, 1}, m, r, background, 0, x, 5);
}

TEST(sprite_draw, the_largest_sprite_a_segment_holds_is_drawn) {
  // 65528 bytes of data: the whole of it read, nothing past it.
  std::vector<sprite_frame> frames(1);
  // Holes repeat every 3 pixels and values every 4, so the pattern repeats only every 12, and a
  // row read from a slightly wrong place does not match.
  for (int x = 0; x < 32760; ++x) {
    frames[0].transparent.push_back(x % 3 == 0);
    frames[0].pixels.push_back(static_cast<std::uint8_t>(x % 4));
  }
  const model_sprite m{32760, 1, 2, frames};
  const routine_sprite r(m);
  // A row takes (32760 * 2 + 7) / 8 + 1 = 8191 bytes, and 8191 * 4 shifts * 2 = 65528.
  ASSERT_EQ(r.packed.data.size(), 65528u);
  ASSERT_EQ(cga_sprite_data_size(&r.record), 65528u);
  const picture background = random_picture(2, 31);
  for (int x : {-32760 + 3, -32760 + 320, -100, 0, 1})
    expect_sprite_drawn({"32760 x 1", 32760, 1, 2, 1}, m, r, background, 0, x, 199);
}

// ---- Tile maps ----

struct model_map {
  int tile_width, tile_height, bits, columns, rows;
  std::vector<bytes> tiles;  // pixel values, distinct
  // One tile number for each place in the map, row by row.
  std::vector<unsigned> map;
  // Finds the map's entry, then the pixel in its tile. With 8 x 4 tiles and 7 columns, map pixel
  // (26, 9) is in entry 9 / 4 * 7 + 26 / 8 = 17, at 1 * 8 + 2 = 10 in the tile.
  int pixel(long x, long y) const {  // x, y inside the map
    const unsigned t = map[static_cast<std::size_t>(y / tile_height * columns + x / tile_width)];
    return tiles[t][static_cast<std::size_t>(y % tile_height * tile_width + x % tile_width)];
  }
  long width() const { return long{columns} * tile_width; }
  long height() const { return long{rows} * tile_height; }
};

// The map drawn through a window: a pixel inside the window, the picture
// and the map takes the map's pixel.
void model_map_draw(picture& p, const model_map& m, long wx, long wy, long ww, long wh, long ox,
                    long oy) {
  // (ox, oy) is where the map's first pixel lies on the picture, and may be far outside it. The
  // ends are exclusive and summed as long, since a window may start at INT_MAX and be UINT_MAX
  // wide.
  for (long y = std::max(wy, 0L); y < std::min(wy + wh, long{LINES}); ++y)
    for (long x = std::max(wx, 0L); x < std::min(wx + ww, long{p.width}); ++x)
      if (x - ox >= 0 && x - ox < m.width() && y - oy >= 0 && y - oy < m.height())
        p.set(x, y, m.pixel(x - ox, y - oy));
}

model_map make_map(int tile_width, int tile_height, int bits, int columns, int rows, int tiles) {
  model_map m{tile_width, tile_height, bits, columns, rows, {}, {}};
  for (int t = 0; t < tiles; ++t) {
    bytes tile;
    for (int y = 0; y < tile_height; ++y)
      for (int x = 0; x < tile_width; ++x)
        tile.push_back(static_cast<std::uint8_t>((x * (t + 1) + y * 3 + t) % (1 << bits)));
    // Writes the tile's number in the first eight pixels, lowest digit first, in base 4 at 2 bits
    // and base 2 at 1 bit: tile 5 at 2 bits starts 1, 1, 0. The packer would merge equal tiles and
    // the counts would no longer agree. A tile needs at least 8 pixels for this.
    for (int k = 0; k < 8; ++k)  // the number in the first pixels: distinct from the others
      tile[static_cast<std::size_t>(k)] =
          static_cast<std::uint8_t>(t >> (k * bits) & ((1 << bits) - 1));
    m.tiles.push_back(tile);
  }
  // With 5 tiles the first entries are 0, 2, 4, 1, 3, so each tile is used and neighbours differ.
  // With 7 tiles i * 7 adds nothing, and the row number alone picks the tile.
  for (int i = 0; i < columns * rows; ++i)
    m.map.push_back(static_cast<unsigned>((i * 7 + i / columns) % tiles));
  return m;
}

// A map packed from the model's tiles in map order, which the packer must
// find to be the model's own distinct tiles.
struct routine_map {
  // Owns the tile bytes and the entries that record points to. Tests damage a map by writing to
  // packed.map, and the record sees the change without being rebuilt.
  packed_tiles packed;
  cga_tilemap record{};

  explicit routine_map(const model_map& m) {
    // One tile for every entry, repeats included; finding the repeats is left to the packer.
    std::vector<bytes> in_order;
    for (unsigned t : m.map) in_order.push_back(m.tiles[t]);
    packed = pack_tiles(static_cast<unsigned>(m.tile_width), static_cast<unsigned>(m.tile_height),
                        static_cast<unsigned>(m.bits), static_cast<unsigned>(m.columns), in_order);
    // Filled by position in the order of cga_tilemap's fields, which is not the order of
    // pack_tiles()'s arguments: bits_per_pixel comes last.
    record = {packed.tile_width, packed.tile_height,      packed.tiles,      packed.columns,
              packed.rows,       packed.tile_data.data(), packed.map.data(), packed.bits_per_pixel};
  }
};

struct map_case {
  const char* name;
  int tile_width, tile_height, bits, columns, rows, tiles;
};

// The order matters, as later tests take MAPS[0] and MAPS[1] by index and use their sizes, such as
// the 99 entries of the second.
const map_case MAPS[] = {
    {"8 x 4 tiles at 2 bits, 7 x 5", 8, 4, 2, 7, 5, 5},
    {"4 x 3 tiles at 2 bits, 11 x 9", 4, 3, 2, 11, 9, 6},
    {"16 x 3 tiles at 1 bit, 5 x 4", 16, 3, 1, 5, 4, 4},
    {"8 x 8 tiles at 1 bit, 90 x 30, larger than the screen", 8, 8, 1, 90, 30, 7},
};

void expect_map_drawn(const map_case& c, const model_map& m, const routine_map& r,
                      const picture& background, const cga_window* window, int a, int b) {
  // a and b mean different things in the two forms. Without a window they are the place on the
  // picture where the map starts; with one they are the map pixel shown at the window's corner.
  picture want = background;
  std::string where = std::string(c.name) + ": ";
  if (window == nullptr) {
    // 640 is enough for either mode, because the model also stops at the picture's own width.
    model_map_draw(want, m, 0, 0, 640, LINES, a, b);
    where += "at (" + std::to_string(a) + ", " + std::to_string(b) + ")";
  } else {
    // Turns the map pixel at the window's corner into the place of the map's start: a window at
    // (3, 5) showing map pixel (13, 17) has the map start at (-10, -12). The subtraction is done
    // in long, as INT_MAX and INT_MIN meet here.
    model_map_draw(want, m, window->x, window->y, long{window->width}, long{window->height},
                   long{window->x} - a, long{window->y} - b);
    where += "window (" + std::to_string(window->x) + ", " + std::to_string(window->y) + ") " +
             std::to_string(window->width) + " x " + std::to_string(window->height) +
             " showing map pixel (" + std::to_string(a) + ", " + std::to_string(b) + ")";
  }
  expect_same(
      background, want,
      [&](std::uint8_t* buf) {
        return window == nullptr ? cga_tilemap_draw_linear(buf, &r.record, a, b)
                                 : cga_tilemap_draw_window_linear(buf, &r.record, window, a, b);
      },
      [&] {
        return window == nullptr ? cga_tilemap_draw(&r.record, a, b)
                                 : cga_tilemap_draw_window(&r.record, window, a, b);
      },
      where);
}

TEST(tilemap_draw, the_packer_finds_the_distinct_tiles) {
  for (const map_case& c : MAPS) {
    const model_map m = make_map(c.tile_width, c.tile_height, c.bits, c.columns, c.rows, c.tiles);
    const routine_map r(m);
    ASSERT_EQ(r.packed.error, "") << c.name;
    // Fails both when equal tiles are kept apart and when different ones are merged, or when
    // make_map() leaves a tile unused.
    EXPECT_EQ(r.packed.tiles, static_cast<unsigned>(c.tiles)) << c.name;
    EXPECT_EQ(cga_tilemap_check(&r.record), CGA_OK) << c.name;
  }
}

TEST(tilemap_draw, whole_map_at_every_x_and_every_y) {
  for (const map_case& c : MAPS) {
    const model_map m = make_map(c.tile_width, c.tile_height, c.bits, c.columns, c.rows, c.tiles);
    const routine_map r(m);
    const picture background = random_picture(c.bits, 37);
    const int right = background.width;
    // The maps are 56, 44, 80 and 720 pixels wide. The sweep starts with the map just off the left
    // side, except for the last, where it starts at -700.
    const int w = static_cast<int>(m.width());
    const int h = static_cast<int>(m.height());
    // Every x near the edges, elsewhere every fifth, which meets every
    // shift as 5 is prime to 4 and 8.
    for (int y : {-h + 1, 0, 7, LINES - 2})
      for (int x = std::max(-w, -700); x <= right;
           x += (x > -w - 20 && x < -w + 20) || (x > -20 && x < 20) || x > right - 20 ? 1 : 5) {
        expect_map_drawn(c, m, r, background, nullptr, x, y);
        if (HasFatalFailure()) return;
      }
    // One column of the map left at the left side, a start inside a byte, and a map cut off at the
    // right, each for every y from wholly above the picture to wholly below it.
    for (int x : {-w + 1, -3, right - 9})
      for (int y = -h; y <= LINES; ++y) {
        expect_map_drawn(c, m, r, background, nullptr, x, y);
        if (HasFatalFailure()) return;
      }
    for (const auto& at :
         {std::pair<int, int>{INT_MIN, INT_MIN}, {INT_MAX, 0}, {0, INT_MAX}, {INT_MIN, 0}}) {
      expect_map_drawn(c, m, r, background, nullptr, at.first, at.second);
      if (HasFatalFailure()) return;
    }
  }
}

// The window from INT_MIN with width UINT_MAX ends at INT_MAX and so covers the picture, while the
// one that starts at INT_MAX shows nothing. The one at x = 629 is off a picture 320 pixels wide
// but is cut by the edge of one 640 wide.
TEST(tilemap_draw, windows_scrolled_to_any_pixel) {
  // Windows with edges inside bytes, past the picture's edges, of a pixel,
  // of nothing, larger than the picture; scrolled inside the map, past its
  // ends and before its start.
  const cga_window windows[] = {{0, 0, 320, 200},
                                {3, 5, 17, 9},
                                {8, 16, 64, 40},
                                {-5, -7, 30, 20},
                                {300, 190, 50, 50},
                                {629, 3, 40, 10},
                                {77, 77, 1, 1},
                                {10, 10, 0, 20},
                                {10, 10, 20, 0},
                                {-100, -100, 2000, 1000},
                                {INT_MIN, INT_MIN, UINT_MAX, UINT_MAX},
                                {INT_MAX, 0, UINT_MAX, 10},
                                {-40000, 3, 40100, 5},
                                {5, 6, 2, 100}};
  // (13, 17) is inside every map but the one 12 pixels tall; (250, 200) and (700, 10) are inside
  // only the largest, 720 x 240. The extremes leave nothing of the map in the window.
  const int scrolls[][2] = {
      {0, 0},   {1, 0},    {2, 1},     {3, 2},    {5, 3},       {7, 0},       {13, 17},
      {-3, -2}, {-100, 0}, {250, 200}, {700, 10}, {INT_MIN, 0}, {0, INT_MAX}, {INT_MAX, INT_MAX}};
  for (const map_case& c : MAPS) {
    const model_map m = make_map(c.tile_width, c.tile_height, c.bits, c.columns, c.rows, c.tiles);
    const routine_map r(m);
    const picture background = random_picture(c.bits, 41);
    for (const cga_window& w : windows)
      for (const auto& s : scrolls) {
        expect_map_drawn(c, m, r, background, &w, s[0], s[1]);
        if (HasFatalFailure()) return;
      }
    // A view scrolled a pixel at a time across the map.
    const cga_window view{12, 20, 101, 60};
    // Steps of 1 up to 40 meet every shift several times; after that steps of 11, which is odd,
    // keep changing the shift while crossing the wide map quickly. The view moves down a line for
    // every 3 pixels across.
    for (int x = -9; x < m.width() + 9; x += x < 40 ? 1 : 11) {
      expect_map_drawn(c, m, r, background, &view, x, x / 3 - 4);
      if (HasFatalFailure()) return;
    }
  }
}

// Tiles whose rows take 8 bytes and more, at 2 bits and at 1.
TEST(tilemap_draw, tiles_of_wide_rows) {
  // The rows take 8, 7 and 9 bytes, and touch one more when they start inside a byte.
  const map_case cases[] = {
      {"32 x 3 tiles at 2 bits, 3 x 2", 32, 3, 2, 3, 2, 2},
      {"28 x 2 tiles at 2 bits, 2 x 2", 28, 2, 2, 2, 2, 3},
      {"72 x 2 tiles at 1 bit, 2 x 3", 72, 2, 1, 2, 3, 2},
  };
  for (const map_case& c : cases) {
    const model_map m = make_map(c.tile_width, c.tile_height, c.bits, c.columns, c.rows, c.tiles);
    const routine_map r(m);
    const picture background = random_picture(c.bits, 61);
    // Only 0 falls on a byte's end; the others start inside a byte in both modes.
    for (int x : {0, 3, -5, 17})
      for (int y : {0, 1, -1}) {
        expect_map_drawn(c, m, r, background, nullptr, x, y);
        if (HasFatalFailure()) return;
      }
  }
}

// Every entry is checked, the last one too.
TEST(tilemap_draw, the_check_reads_every_entry) {
  const map_case c = MAPS[1];
  const model_map m = make_map(c.tile_width, c.tile_height, c.bits, c.columns, c.rows, c.tiles);
  for (std::size_t bad : {std::size_t{0}, std::size_t{50}, m.map.size() - 1}) {
    // Built anew for each entry, so that the one under test is the only bad one.
    routine_map r(m);
    // Tiles count from 0, so the number of tiles is the smallest entry that names none.
    r.packed.map[bad] = r.packed.tiles;
    EXPECT_EQ(cga_tilemap_check(&r.record), CGA_MALFORMED) << "entry " << bad;
  }
  // A map of one entry.
  const model_map one = make_map(8, 2, 2, 1, 1, 1);
  routine_map r(one);
  EXPECT_EQ(cga_tilemap_check(&r.record), CGA_OK);
  r.packed.map[0] = 1;
  EXPECT_EQ(cga_tilemap_check(&r.record), CGA_MALFORMED);
}

// A window whose corner lies far off the picture, and that reaches onto
// it, shows the map from a map pixel as far out: the corner that matters
// is where the map lands, near the picture.
TEST(tilemap_draw, windows_from_far_off_the_picture) {
  struct far_case {
    cga_window window;
    int map_x, map_y;
  };
  // Window corner minus map pixel gives the map's start on the picture: (0, 0) in the first two
  // cases, then (3, -2), (-5, 0) and (0, -2). The corners themselves are beyond what 16 bits hold,
  // so cutting them down before subtracting would go wrong.
  const far_case cases[] = {
      {{-70000, 0, 70320, 200}, -70000, 0},
      {{0, -70000, 320, 70200}, 0, -70000},
      {{-70000, -70000, 70100, 70100}, -70003, -69998},
      {{INT_MIN, 0, UINT_MAX, 200}, INT_MIN + 5, 0},
      {{0, INT_MIN, 320, UINT_MAX}, 0, INT_MIN + 2},
  };
  const map_case c = MAPS[1];
  const model_map m = make_map(c.tile_width, c.tile_height, c.bits, c.columns, c.rows, c.tiles);
  const routine_map r(m);
  const picture background = random_picture(c.bits, 53);
  for (const far_case& f : cases) {
    expect_map_drawn(c, m, r, background, &f.window, f.map_x, f.map_y);
    if (HasFatalFailure()) return;
  }
}

// ---- Damaged tile maps ----

TEST(tilemap_draw, entries_that_are_no_tile_are_refused_where_they_would_be_drawn) {
  const map_case c = MAPS[0];  // 8 x 4 tiles, 7 x 5, at 2 bits
  const model_map m = make_map(c.tile_width, c.tile_height, c.bits, c.columns, c.rows, c.tiles);
  routine_map r(m);
  r.packed.map[2 * 7 + 3] = r.packed.tiles;  // row 2, column 3: pixels (24..31, 8..11)
  const bytes original = random_picture(c.bits, 43).data;
  struct view {
    const char* what;
    cga_window window;
    int map_x, map_y;
    int result;
  };
  const view views[] = {
      {"the whole map", {0, 0, 320, 200}, 0, 0, CGA_MALFORMED},
      {"one pixel of the entry", {0, 0, 1, 1}, 31, 11, CGA_MALFORMED},
      {"the pixels left of it", {0, 0, 24, 200}, 0, 0, CGA_OK},
      {"the rows above it", {0, 0, 320, 8}, 0, 0, CGA_OK},
      {"the pixels right of it", {0, 0, 320, 200}, 32, 0, CGA_OK},
      {"the map scrolled past it", {0, 0, 320, 200}, 0, 12, CGA_OK},
  };
  for (const view& v : views) {
    guarded_buffer buffer;
    buffer.set(original);
    set_video(original);
    EXPECT_EQ(cga_tilemap_draw_window_linear(buffer.picture_bytes(), &r.record, &v.window, v.map_x,
                                             v.map_y),
              v.result)
        << v.what;
    EXPECT_EQ(cga_tilemap_draw_window(&r.record, &v.window, v.map_x, v.map_y), v.result) << v.what;
    // Good tiles come before the bad one in the whole map, so an untouched picture means that the
    // visible entries are checked before the first tile is drawn.
    if (v.result != CGA_OK) {
      EXPECT_TRUE(bytes(buffer.picture_bytes(), buffer.picture_bytes() + CGA_PICTURE_BYTES) ==
                  original)
          << v.what << ": drawn before refusing";
      EXPECT_EQ(video.calls, 0u) << v.what;
    }
  }
  // The check covers the whole map, so it refuses this one although some views of it can be drawn.
  EXPECT_EQ(cga_tilemap_check(&r.record), CGA_MALFORMED);
  guarded_buffer buffer;
  EXPECT_EQ(cga_tilemap_draw_linear(buffer.picture_bytes(), &r.record, 0, 0), CGA_MALFORMED);
  // Moved 32 pixels left, the bad tile's columns 24 to 31 land at -8 to -1, just out of sight.
  EXPECT_EQ(cga_tilemap_draw_linear(buffer.picture_bytes(), &r.record, -32, 0), CGA_OK);
  EXPECT_EQ(cga_tilemap_draw(&r.record, 0, 0), CGA_MALFORMED);
  r.packed.map[2 * 7 + 3] = UINT_MAX;
  EXPECT_EQ(cga_tilemap_check(&r.record), CGA_MALFORMED);
}

// Maps at each limit are drawn; one step past it they are refused.
TEST(tilemap_draw, maps_at_the_limits_are_drawn_and_past_them_refused) {
  struct limit_case {
    const char* what;
    unsigned tile_width, tile_height, bits, tiles, columns, rows;
    int result;
  };
  // The limits met here are 32767 pixels across and down, 65535 tiles and 65535 bytes of tile
  // data. A tile 12 pixels wide at 2 bits has 3 bytes a row, and 3 * 21845 is exactly 65535; one
  // more row makes 65538.
  const limit_case cases[] = {
      {"a tile 32767 pixels tall", 4, 32767, 2, 1, 1, 1, CGA_OK},
      {"a tile 32768 pixels tall", 4, 32768, 2, 1, 1, 1, CGA_MALFORMED},
      {"32767 rows of tiles a pixel tall", 4, 1, 2, 1, 1, 32767, CGA_OK},
      {"32768 rows of tiles a pixel tall", 4, 1, 2, 1, 1, 32768, CGA_MALFORMED},
      {"65535 tiles of a byte", 4, 1, 2, 65535, 1, 1, CGA_OK},
      {"65536 tiles of a byte", 4, 1, 2, 65536, 1, 1, CGA_MALFORMED},
      {"one tile of 65535 bytes", 12, 21845, 2, 1, 1, 1, CGA_OK},
      {"one tile of 65538 bytes", 12, 21846, 2, 1, 1, 1, CGA_MALFORMED},
      {"32767 rows at 1 bit", 8, 1, 1, 1, 1, 32767, CGA_OK},
      {"8191 columns, 32764 pixels across", 4, 1, 2, 1, 8191, 1, CGA_OK},
      {"8192 columns, 32768 pixels across", 4, 1, 2, 1, 8192, 1, CGA_MALFORMED},
  };
  for (const limit_case& c : cases) {
    // Every tile byte 0x6C; every entry the last tile.
    const bytes tile_data(c.tile_width * c.bits / 8 * c.tile_height * c.tiles, 0x6C);
    // Using the last tile makes the drawing read the far end of the tile data.
    const std::vector<unsigned> map(c.columns * c.rows, c.tiles - 1);
    const cga_tilemap m{c.tile_width, c.tile_height, c.tiles,           c.columns,
                        c.rows,       tile_data.data(), map.data(), c.bits};
    EXPECT_EQ(cga_tilemap_check(&m), c.result) << c.what;
    // Not set to a picture, so it is all guard bytes, and one that changed was drawn.
    guarded_buffer buffer;
    EXPECT_EQ(cga_tilemap_draw_linear(buffer.picture_bytes(), &m, 0, 0), c.result) << c.what;
    const cga_window window{0, 0, 640, 200};
    EXPECT_EQ(cga_tilemap_draw_window_linear(buffer.picture_bytes(), &m, &window, 0, 0), c.result)
        << c.what;
    const std::uint8_t* drawn = buffer.picture_bytes();
    if (c.result == CGA_OK) {
      EXPECT_EQ(drawn[0], 0x6C) << c.what;
      // The map's width in bytes, 1 for a tile 4 pixels wide at 2 bits. The byte after it must be
      // untouched, which shows that drawing stops at the map's edge. The map of 8191 columns fills
      // the line and has no such byte.
      const unsigned across = c.columns * c.tile_width * c.bits / 8;
      if (across < 80) {
        EXPECT_EQ(drawn[across], GUARD_BYTE) << c.what;
      }
    } else {
      EXPECT_EQ(drawn[0], GUARD_BYTE) << c.what;
    }
  }
}

struct map_damage {
  const char* what;
  std::function<void(cga_tilemap&)> apply;
};

TEST(tilemap_draw, damaged_records_are_refused_and_nothing_drawn) {
  const map_case c = MAPS[0];
  const model_map m = make_map(c.tile_width, c.tile_height, c.bits, c.columns, c.rows, c.tiles);
  const routine_map r(m);
  // Sizes that go over a limit do so narrowly: 8193 tiles of 8 bytes are 65544 bytes, 4096 columns
  // of 8 pixels are 32768 across, and 8192 rows of 4 are 32768 down. The additions of 0x10000
  // leave the low 16 bits correct. A tile 6 pixels wide at 2 bits takes 12 bits a row, which is
  // not a whole number of bytes.
  const map_damage damages[] = {
      {"tile width 0", [](cga_tilemap& t) { t.tile_width = 0; }},
      {"tile height 0", [](cga_tilemap& t) { t.tile_height = 0; }},
      {"no tiles", [](cga_tilemap& t) { t.tiles = 0; }},
      {"no columns", [](cga_tilemap& t) { t.columns = 0; }},
      {"no rows", [](cga_tilemap& t) { t.rows = 0; }},
      {"no tile data", [](cga_tilemap& t) { t.tile_data = nullptr; }},
      {"no map", [](cga_tilemap& t) { t.map = nullptr; }},
      {"0 bits per pixel", [](cga_tilemap& t) { t.bits_per_pixel = 0; }},
      {"3 bits per pixel", [](cga_tilemap& t) { t.bits_per_pixel = 3; }},
      {"8 bits per pixel", [](cga_tilemap& t) { t.bits_per_pixel = 8; }},
      {"6 pixels wide at 2 bits", [](cga_tilemap& t) { t.tile_width = 6; }},
      {"12 pixels wide at 1 bit",
       [](cga_tilemap& t) {
         // Both fields change, because 12 pixels at the record's own 2 bits would be 3 whole bytes
         // and quite valid; at 1 bit they are a byte and a half.
         t.tile_width = 12;
         t.bits_per_pixel = 1;
       }},
      {"tile data beyond a segment", [](cga_tilemap& t) { t.tiles = 0x10000u / (2 * 4) + 1; }},
      {"more entries than a map may have",
       [](cga_tilemap& t) {
         // 1600 x 800 pixels is within the limits on size, so it is the 40000 entries that must be
         // refused.
         t.columns = 200;
         t.rows = 200;
       }},
      {"wider than a map may be", [](cga_tilemap& t) { t.columns = 4096; }},
      {"taller than a map may be", [](cga_tilemap& t) { t.rows = 8192; }},
      {"a tile width past 16 bits", [](cga_tilemap& t) { t.tile_width += 0x10000u; }},
      {"columns past 16 bits", [](cga_tilemap& t) { t.columns += 0x10000u; }},
  };
  const bytes original = random_picture(c.bits, 47).data;
  const cga_window window{0, 0, 320, 200};
  for (const map_damage& d : damages) {
    cga_tilemap t = r.record;
    d.apply(t);
    guarded_buffer buffer;
    buffer.set(original);
    set_video(original);
    EXPECT_EQ(cga_tilemap_check(&t), CGA_MALFORMED) << d.what;
    // Refused even where nothing of the map would be seen.
    for (int x : {0, 5, 1000}) {
      // At x = 1000 the map is off the picture in either mode, yet the record is still judged
      // first, and the answer is not CGA_OK.
      EXPECT_EQ(cga_tilemap_draw_linear(buffer.picture_bytes(), &t, x, 0), CGA_MALFORMED) << d.what;
      EXPECT_EQ(cga_tilemap_draw(&t, x, 0), CGA_MALFORMED) << d.what;
      EXPECT_EQ(cga_tilemap_draw_window_linear(buffer.picture_bytes(), &t, &window, x, 0),
                CGA_MALFORMED)
          << d.what;
      EXPECT_EQ(cga_tilemap_draw_window(&t, &window, x, 0), CGA_MALFORMED) << d.what;
    }
    EXPECT_TRUE(bytes(buffer.picture_bytes(), buffer.picture_bytes() + CGA_PICTURE_BYTES) ==
                original)
        << d.what;
    EXPECT_EQ(video.calls, 0u) << d.what;
  }
  // The record is sound here, so the missing window alone is the reason for the refusal.
  guarded_buffer buffer;
  EXPECT_EQ(cga_tilemap_draw_window_linear(buffer.picture_bytes(), &r.record, nullptr, 0, 0),
            CGA_MALFORMED);
  EXPECT_EQ(cga_tilemap_draw_window(&r.record, nullptr, 0, 0), CGA_MALFORMED);
  EXPECT_EQ(cga_tilemap_check(nullptr), CGA_MALFORMED);
}

}  // namespace
