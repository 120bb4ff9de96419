// The pixels of each way of dithering on small pictures that reach the
// paths a full screen of opaque colour does not: transparency and partial
// opacity, dark yellow, colours outside what a palette can mix, the two
// colours of mode 6, a palette that shows one colour twice and pictures
// lower than the rows the diffusion warms up on. Each result is held to
// the bit by the FNV-1a hash of its pixel values and its mean error, so
// that a change of palette search leaves them as they are.
#include <gtest/gtest.h>

#include <utility>

#include "images.h"
#include "remap.h"

namespace {

// A smooth sweep of colour: red across, green down, blue against red.
rgb sweep(int x, int y, int width, int height) {
  return rgb{static_cast<std::uint8_t>(x * 255 / (width - 1)),
             static_cast<std::uint8_t>(y * 255 / (height - 1)),
             static_cast<std::uint8_t>(255 - x * 255 / (width - 1))};
}

// The sweep with a wholly transparent band on the left, partly transparent
// ones beside it (down to almost opaque), and a dark yellow square.
rgb_image veiled_sweep() {
  rgb_image image = image_of(40, 20, [](int x, int y) {
    if (x >= 30 && x < 34 && y >= 4 && y < 8) return rgb{0xAA, 0xAA, 0x00};
    return sweep(x, y, 40, 20);
  });
  image.alpha.assign(image.pixels.size(), 255);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 10; ++x)
      image.alpha[static_cast<std::size_t>(y * 40 + x)] = x < 4 ? 0 : x < 7 ? 128 : x < 9 ? 200 : 254;
  return image;
}

// Grey to white, with a darker stripe, lower than the diffusion's warm rows.
rgb_image low_ramp() {
  return image_of(64, 6, [](int x, int y) {
    const auto v = static_cast<std::uint8_t>(y == 3 ? x : 60 + x * 3);
    return rgb{v, v, v};
  });
}

// Saturated colours no four-colour palette holds, in a pattern of its own.
rgb_image saturated() {
  return image_of(24, 24, [](int x, int y) {
    const unsigned h = static_cast<unsigned>(x * 7 + y * 13 + x * y) % 6;
    const rgb colours[6] = {{255, 0, 0}, {0, 0, 255}, {255, 255, 0},
                            {0, 255, 0}, {255, 0, 255}, {20, 200, 120}};
    return colours[h];
  });
}

// Blocks of 3 x 2 pixels, each of a colour of its own.
rgb_image patchwork(int width, int height) {
  return image_of(width, height, [](int x, int y) {
    const std::uint32_t r = scrambled(1000u + static_cast<std::uint32_t>(x / 3 * 31 + y / 2));
    return rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(r >> 8),
               static_cast<std::uint8_t>(r >> 16)};
  });
}

struct pinned {
  std::uint64_t hash;
  double mean_error;
};

TEST(dithering, each_way_gives_the_same_pixels_to_the_bit_on_pictures_of_every_kind) {
  const struct {
    const char* name;
    rgb_image image;
    cga_choice choice;
    pinned none, ordered, floyd_steinberg, atkinson, best;
  } cases[] = {
      {"veiled sweep, palette 0 on blue", veiled_sweep(), choice_of(4, 0, false, 1),
       {16990906272808108411u, 0.15309740159194918}, {7560249990900286372u, 0.16479349613655359},
       {8288297904425621253u, 0.1913613498583436}, {9507669176964566082u, 0.18743395163211971},
       {18293419411902057704u, 0.1777528847148642}},
      {"veiled sweep, palette 1 twice cyan", veiled_sweep(), choice_of(4, 1, false, 3),
       {1973566661896080135u, 0.14774473771452903}, {14001564533945445020u, 0.15635696538258345},
       {14956526604147030262u, 0.1672355120582506}, {17568742773854333691u, 0.16082965286448597},
       {18359584056970548699u, 0.16256588373798878}},
      {"low ramp, white on black", low_ramp(), choice_of(6, 1, false, 0, 15),
       {4513594610114683463u, 0.27858348642863956}, {12446371084836044859u, 0.395647094604404},
       {13883062711113731899u, 0.42661589789592352}, {876589215262888863u, 0.37406986356169608},
       {17750599981514901097u, 0.43134823901345953}},
      // Greys past the foreground, on the line from black through it.
      {"low ramp, dark grey on black", low_ramp(), choice_of(6, 1, false, 0, 8),
       {1327097498936041769u, 0.23007162297532582}, {1848031096422546890u, 0.24930762827474004},
       {15251045710962025426u, 0.28578652912983671}, {906371169653591284u, 0.26774758676765487},
       {10995709034312096835u, 0.24862153150994951}},
      {"low ramp, light red on black", low_ramp(), choice_of(6, 1, false, 0, 12),
       {16173317858657626883u, 0.26399935849864659}, {16644802138361055977u, 0.30017079705915722},
       {7696872111261464110u, 0.31756776565453038}, {13347049284723387697u, 0.29387586658898118},
       {6353589038191046143u, 0.34090175037272274}},
      // A background with red in it, which the hull's corners are taken from.
      {"patchwork, palette 1 on red", patchwork(17, 14), choice_of(4, 1, false, 4),
       {4670001569703196359u, 0.1571120095728826}, {5732250230941293001u, 0.16435263467123026},
       {15479327056099116976u, 0.19931463235128327}, {15976341449563018031u, 0.17790466777103789},
       {10425442402716897496u, 0.19286658201648407}},
      {"a sweep through green, palette 0 on grey", image_of(22, 18, [](int x, int y) {
         return rgb{static_cast<std::uint8_t>(x * 255 / 21), static_cast<std::uint8_t>(105 + y * 3),
                    static_cast<std::uint8_t>(255 - y * 255 / 17)};
       }), choice_of(4, 0, false, 7),
       {9226747829164851844u, 0.15757721411346487}, {7792058563435139569u, 0.17639237679917402},
       {5789890814827432478u, 0.20245336975450767}, {181100255709719744u, 0.18407937596467408},
       {1340712341063848145u, 0.2030750090594996}},
      {"saturated, palette 2 high", saturated(), choice_of(5, 2, true, 0),
       {9816226160710631109u, 0.26270949799153542}, {10194134962486120613u, 0.45760830615957576},
       {9876964213268050103u, 0.45232279434437966}, {8940743397202574428u, 0.33542935110421646},
       {712375626404270800u, 0.45254647154878413}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::pair<dither_kind, pinned> kinds[] = {
        {dither_kind::none, c.none}, {dither_kind::ordered, c.ordered},
        {dither_kind::floyd_steinberg, c.floyd_steinberg}, {dither_kind::atkinson, c.atkinson},
        {dither_kind::best, c.best}};
    for (const auto& [kind, expected] : kinds) {
      const quantized q = quantize(c.image, c.choice, kind);
      ASSERT_EQ(q.indices.size(), c.image.pixels.size());
      EXPECT_EQ(fnv(q.indices), expected.hash) << static_cast<int>(kind);
      EXPECT_DOUBLE_EQ(q.mean_error, expected.mean_error) << static_cast<int>(kind);
    }
  }
}

TEST(dithering, a_picture_of_no_pixels_gives_none_and_no_error) {
  for (const dither_kind d : {dither_kind::none, dither_kind::ordered, dither_kind::floyd_steinberg,
                              dither_kind::atkinson, dither_kind::best}) {
    const quantized q = quantize(rgb_image{}, choice_of(4, 1, true, 0), d);
    EXPECT_TRUE(q.indices.empty()) << static_cast<int>(d);
    EXPECT_EQ(q.mean_error, 0.0) << static_cast<int>(d);
  }
}

// Colours on the edges of what palette 1 high mixes: magenta to white
// (FF, g, FF) and cyan to white (r, FF, FF) lie on its hull, so diffusion
// aims at them as they are; just beyond, it aims at the hull.
TEST(dithering, colours_on_the_hull_of_the_palette_are_aimed_at_as_they_are) {
  const rgb_image edges = image_of(32, 18, [](int x, int y) {
    const auto v = static_cast<std::uint8_t>(0x55 + x * 5);
    if (y < 6) return rgb{0xFF, v, 0xFF};
    if (y < 12) return rgb{v, 0xFF, 0xFF};
    return rgb{v, 0xFF, 0xF0};  // a little outside
  });
  const cga_choice c = choice_of(4, 1, true, 0);
  const struct {
    dither_kind kind;
    pinned expected;
  } cases[] = {
      {dither_kind::floyd_steinberg, {17130389685034798668u, 0.088942431570709843}},
      {dither_kind::atkinson, {11247578619655594652u, 0.075387091665308825}},
  };
  for (const auto& k : cases) {
    const quantized q = quantize(edges, c, k.kind);
    EXPECT_EQ(fnv(q.indices), k.expected.hash) << static_cast<int>(k.kind);
    EXPECT_DOUBLE_EQ(q.mean_error, k.expected.mean_error) << static_cast<int>(k.kind);
  }
}

// Every corner of every cell of colours (16 a channel: each channel at 0
// or F in its low digit), where error diffusion tells once a cell whether
// its colours lie inside what the screen mixes, outside one face or
// across: a cell taken for the wrong side moves a corner that its own test
// would not, or leaves one that it would move. Held to the bit for
// Floyd-Steinberg on three screens.
TEST(dithering, every_corner_of_every_cell_of_colours_is_moved_as_its_own_test_says) {
  const rgb_image corners = image_of(256, 128, [](int x, int y) {
    const int n = y * 256 + x, cell = n / 8, corner = n % 8;
    const auto channel = [&](int shift, int bit) {
      return static_cast<std::uint8_t>((cell >> shift & 0xF) << 4 | ((corner >> bit & 1) != 0 ? 0xF : 0));
    };
    return rgb{channel(8, 0), channel(4, 1), channel(0, 2)};
  });
  const struct {
    cga_choice choice;
    std::uint64_t hash;
  } cases[] = {
      {choice_of(4, 1, true, 0), 8996742099241431493u},
      {choice_of(4, 0, false, 1), 12883578100083817649u},
      {choice_of(5, 2, true, 0), 6026392187299853836u},
  };
  for (const auto& k : cases) {
    const quantized q = quantize(corners, k.choice, dither_kind::floyd_steinberg);
    EXPECT_EQ(fnv(q.indices), k.hash) << k.choice.describe();
  }
}

}  // namespace
