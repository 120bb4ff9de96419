#include "fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <system_error>
#include <vector>

#include <stb_image_resize.h>

#include "colour_space.h"
#include "screen.h"

namespace {

constexpr double DISPLAY_ASPECT = 4.0 / 3.0;

}  // namespace

fitted_size fitted(int width, int height, int screen_width, int screen_height) {
  const double aspect = static_cast<double>(width) / height;
  fitted_size s{screen_width, screen_height};
  if (aspect >= DISPLAY_ASPECT)
    s.height = static_cast<int>(std::lround(screen_height * DISPLAY_ASPECT / aspect));
  else
    s.width = static_cast<int>(std::lround(screen_width * aspect / DISPLAY_ASPECT));
  s.width = std::clamp(s.width, 1, screen_width);
  s.height = std::clamp(s.height, 1, screen_height);
  return s;
}

namespace {

// The centred screen, transparent, for the scaled pixels to be put on.
image_result blank_screen(int screen_width, int screen_height) {
  image_result r;
  rgb_image& screen = r.image;
  screen.width = screen_width;
  screen.height = screen_height;
  const std::size_t count =
      static_cast<std::size_t>(screen_width) * static_cast<std::size_t>(screen_height);
  screen.pixels.assign(count, rgb{});
  screen.alpha.assign(count, 0);
  return r;
}

// The RGBA pixels scaled to fitted() by stb_image_resize, centred on a
// transparent screen: for a picture that grows in either direction.
image_result resized(const std::uint8_t* in, int width, int height, int screen_width,
                     int screen_height) {
  const fitted_size s = fitted(width, height, screen_width, screen_height);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(s.width) *
                                static_cast<std::size_t>(s.height) * 4);
  // The sRGB variant filters in linear light, and weights colour by opacity.
  // It fails only when its working memory cannot be had.
  if (stbir_resize_uint8_srgb(in, width, height, 0, out.data(), s.width, s.height, 0, 4, 3, 0) ==
      0) {
    image_result r;
    r.error = "Cannot allocate memory";
    return r;
  }
  image_result r = blank_screen(screen_width, screen_height);
  rgb_image& screen = r.image;
  const int left = (screen_width - s.width) / 2, top = (screen_height - s.height) / 2;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const std::size_t from = (static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width) +
                                static_cast<std::size_t>(x)) *
                               4;
      const std::size_t to =
          static_cast<std::size_t>(y + top) * static_cast<std::size_t>(screen_width) +
          static_cast<std::size_t>(x + left);
      screen.pixels[to] = {out[from], out[from + 1], out[from + 2]};
      screen.alpha[to] = out[from + 3];
    }
  }
  return r;
}

// The light of each sRGB byte in whole units of 2^-20: sums of whole
// numbers are exact, so that an average is the same whatever order it is
// summed in and on every system. A scaled pixel's weights sum to the
// source's width times height, at most 2^24, so its sums of opacity (to
// 255) times light (to 2^20) stay under 2^53, which a double holds exactly.
constexpr double LIGHT_UNIT = 1 << 20;

struct light_table {
  std::uint32_t of[256];
};

const light_table& light() {
  static const light_table table = [] {
    light_table t{};
    for (int i = 0; i < 256; ++i)
      t.of[i] = static_cast<std::uint32_t>(
          srgb_to_linear(static_cast<std::uint8_t>(i)) * LIGHT_UNIT + 0.5);
    return t;
  }();
  return table;
}

// Where one pixel of the scaled picture falls on the source, along one
// direction: source pixel i spans [i * to, (i + 1) * to) and scaled pixel o
// spans [o * from, (o + 1) * from), so the overlaps are whole numbers that
// sum to `from`; the pixels between first and last are covered whole, by
// `to` each.
struct span {
  std::size_t first = 0, last = 0;
  std::uint64_t first_weight = 0, last_weight = 0;  // last_weight 0 when first == last
};

std::vector<span> spans(std::size_t from, std::size_t to) {
  std::vector<span> out(to);
  for (std::size_t o = 0; o < to; ++o) {
    const std::uint64_t lo = o * from, hi = (o + 1) * from;
    span& s = out[o];
    s.first = lo / to;
    s.last = (hi - 1) / to;
    const std::uint64_t first_end = std::min<std::uint64_t>((s.first + 1) * to, hi);
    s.first_weight = first_end - lo;
    s.last_weight = s.first == s.last ? 0 : hi - s.last * to;
  }
  return out;
}

// The weighted sums of light (opacity times light, for each channel) and of
// opacity of a scaled pixel: an opaque picture counts each pixel's opacity
// as 1, which scales both sums alike.
struct light_sum {
  std::uint64_t r = 0, g = 0, b = 0, a = 0;
  void add(const light_sum& s, std::uint64_t weight) {
    r += s.r * weight;
    g += s.g * weight;
    b += s.b * weight;
    a += s.a * weight;
  }
};

// One source row summed across each span.
void sum_row(const rgb_image& image, std::size_t y, const std::vector<span>& across,
             std::vector<light_sum>& out) {
  const std::uint32_t* const l = light().of;
  const std::size_t row = y * static_cast<std::size_t>(image.width);
  const rgb* const p = image.pixels.data() + row;
  const std::uint8_t* const a = image.alpha.empty() ? nullptr : image.alpha.data() + row;
  const auto pixel = [&](std::size_t x) {
    const std::uint64_t o = a ? a[x] : 1;
    return light_sum{o * l[p[x].r], o * l[p[x].g], o * l[p[x].b], o};
  };
  const std::uint64_t whole = across.size();
  for (std::size_t o = 0; o < across.size(); ++o) {
    const span& s = across[o];
    light_sum inner;
    for (std::size_t x = s.first + 1; x < s.last; ++x) inner.add(pixel(x), 1);
    light_sum sum;
    sum.add(pixel(s.first), s.first_weight);
    if (s.last_weight > 0) sum.add(pixel(s.last), s.last_weight);
    sum.add(inner, whole);
    out[o] = sum;
  }
}

// A scaled pixel from its sums: the average light and opacity, each
// rounded to the nearest byte; no opacity is black. `total` is the sum of
// the weights, and opaque says each opacity was counted as 1.
void put_average(const light_sum& s, std::uint64_t total, bool opaque, rgb& colour,
                 std::uint8_t& alpha) {
  alpha = opaque ? 255 : static_cast<std::uint8_t>((2 * s.a + total) / (2 * total));
  if (s.a == 0) {
    colour = rgb{};
    return;
  }
  const double a = static_cast<double>(s.a) * LIGHT_UNIT;
  const auto byte = [a](std::uint64_t v) {
    return linear_to_srgb(static_cast<float>(static_cast<double>(v) / a));
  };
  colour = {byte(s.r), byte(s.g), byte(s.b)};
}

// How the picture lies on the screen, for averaging it a band of rows at a
// time.
struct averaging {
  const rgb_image& image;
  std::vector<span> across, down;
  std::size_t left, top, screen_width;
  std::uint64_t total;  // the weights of a scaled pixel, summed
  bool opaque;
};

// Scaled rows [from, to) onto the screen.
void average_rows(const averaging& job, std::size_t from, std::size_t to, rgb_image& screen) {
  std::vector<light_sum> row(job.across.size()), sums(job.across.size());
  // The last source row summed: a row that two scaled rows share is summed once.
  std::size_t summed = SIZE_MAX;
  for (std::size_t oy = from; oy < to; ++oy) {
    const span& d = job.down[oy];
    std::fill(sums.begin(), sums.end(), light_sum{});
    const std::size_t end = d.last_weight > 0 ? d.last + 1 : d.first + 1;
    for (std::size_t y = d.first; y < end; ++y) {
      if (y != summed) sum_row(job.image, y, job.across, row);
      summed = y;
      const std::uint64_t weight =
          y == d.first ? d.first_weight : y == d.last ? d.last_weight : job.down.size();
      for (std::size_t x = 0; x < row.size(); ++x) sums[x].add(row[x], weight);
    }
    const std::size_t at = (oy + job.top) * job.screen_width + job.left;
    for (std::size_t x = 0; x < sums.size(); ++x)
      put_average(sums[x], job.total, job.opaque, screen.pixels[at + x], screen.alpha[at + x]);
  }
}

// A picture of this many pixels or more is averaged in bands of rows, all
// but the first on threads of their own; each scaled pixel is summed whole
// by one of them, in whole numbers, so the result is the same however the
// rows are shared out.
constexpr std::size_t BANDED_FROM = std::size_t{1} << 20;
constexpr std::size_t BANDS = 4;

// The picture averaged over the area each scaled pixel covers, in linear
// light with colour weighted by opacity, centred on a transparent screen:
// for a picture that shrinks in both directions.
image_result averaged(const rgb_image& image, int screen_width, int screen_height) {
  const fitted_size s = fitted(image.width, image.height, screen_width, screen_height);
  const averaging job{
      image,
      spans(static_cast<std::size_t>(image.width), static_cast<std::size_t>(s.width)),
      spans(static_cast<std::size_t>(image.height), static_cast<std::size_t>(s.height)),
      static_cast<std::size_t>((screen_width - s.width) / 2),
      static_cast<std::size_t>((screen_height - s.height) / 2),
      static_cast<std::size_t>(screen_width),
      static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height),
      image.alpha.empty()};
  image_result r = blank_screen(screen_width, screen_height);
  const std::size_t rows = job.down.size();
  std::vector<std::future<void>> bands;
  std::size_t here = rows;  // rows [0, here) are averaged on this thread
  if (image.pixels.size() >= BANDED_FROM) {
    try {
      for (std::size_t band = BANDS - 1; band > 0; --band) {
        const std::size_t from = rows * band / BANDS, to = here;
        bands.push_back(std::async(std::launch::async, [&job, &r, from, to] {
          average_rows(job, from, to, r.image);
        }));
        here = from;
      }
    } catch (const std::system_error&) {
      // No more threads to be had: this one averages the rest.
    }
  }
  average_rows(job, 0, here, r.image);
  for (std::future<void>& band : bands) band.get();
  return r;
}

bool shrinks(const rgb_image& image, int screen_width, int screen_height) {
  const fitted_size s = fitted(image.width, image.height, screen_width, screen_height);
  return s.width < image.width && s.height < image.height;
}

}  // namespace

image_result fit_to_screen(const rgb_image& image, int screen_width, int screen_height) {
  if (shrinks(image, screen_width, screen_height))
    return averaged(image, screen_width, screen_height);
  const std::size_t in_count = image.pixels.size();
  std::vector<std::uint8_t> in(in_count * 4);
  for (std::size_t i = 0; i != in_count; ++i) {
    in[4 * i] = image.pixels[i].r;
    in[4 * i + 1] = image.pixels[i].g;
    in[4 * i + 2] = image.pixels[i].b;
    in[4 * i + 3] = image.alpha_at(i);
  }
  return resized(in.data(), image.width, image.height, screen_width, screen_height);
}

image_result fit_to_screen(rgb_image&& image, int screen_width, int screen_height) {
  if (shrinks(image, screen_width, screen_height)) {
    image_result r = averaged(image, screen_width, screen_height);
    std::vector<rgb>().swap(image.pixels);
    std::vector<std::uint8_t>().swap(image.alpha);
    return r;
  }
  static_assert(sizeof(rgb) == 3, "RGB pixels are 3 bytes");
  // The vector grows by a third, within the room read_png leaves, and the
  // pixels spread to 4 bytes from the last: no pixel is overwritten before it
  // is read.
  const std::size_t count = image.pixels.size();
  image.pixels.resize((count * 4 + 2) / 3);
  auto* bytes = reinterpret_cast<std::uint8_t*>(image.pixels.data());
  for (std::size_t i = count; i-- > 0;) {
    const std::uint8_t r = bytes[3 * i], g = bytes[3 * i + 1], b = bytes[3 * i + 2];
    bytes[4 * i] = r;
    bytes[4 * i + 1] = g;
    bytes[4 * i + 2] = b;
    bytes[4 * i + 3] = image.alpha_at(i);
  }
  std::vector<std::uint8_t>().swap(image.alpha);
  image_result r = resized(bytes, image.width, image.height, screen_width, screen_height);
  std::vector<rgb>().swap(image.pixels);
  return r;
}

int whole_factor(int width, int height, int screen_width, int screen_height) {
  if (width % screen_width != 0 || height % screen_height != 0) return 0;
  const int factor = width / screen_width;
  return factor >= 1 && height / screen_height == factor ? factor : 0;
}

rgb_image reduce_by(const rgb_image& image, int factor) {
  rgb_image out;
  out.width = image.width / factor;
  out.height = image.height / factor;
  const bool clear = !image.alpha.empty();
  std::vector<std::uint32_t> keys;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      keys.clear();
      for (int dy = 0; dy < factor; ++dy)
        for (int dx = 0; dx < factor; ++dx) {
          const std::size_t i = static_cast<std::size_t>(y * factor + dy) *
                                    static_cast<std::size_t>(image.width) +
                                static_cast<std::size_t>(x * factor + dx);
          keys.push_back(cga_colours::key_of(image.pixels[i], image.alpha_at(i)));
        }
      std::uint32_t best = keys[0];
      std::size_t best_count = 0;
      for (const std::uint32_t k : keys) {
        const auto n = static_cast<std::size_t>(std::count(keys.begin(), keys.end(), k));
        if (n > best_count) {
          best = k;
          best_count = n;
        }
      }
      out.pixels.push_back({static_cast<std::uint8_t>(best >> 24),
                            static_cast<std::uint8_t>(best >> 16),
                            static_cast<std::uint8_t>(best >> 8)});
      if (clear) out.alpha.push_back(static_cast<std::uint8_t>(best));
    }
  }
  return out;
}

rgb_image snap_to_colours(const rgb_image& fitted, const rgb_image& source) {
  // The source's colours from its runs of one colour and opacity: far fewer
  // than its pixels in flat art, and the same colours.
  rgb_image runs;
  const bool clear = !source.alpha.empty();
  for (std::size_t i = 0; i < source.pixels.size(); ++i) {
    if (i > 0 && source.pixels[i] == source.pixels[i - 1] &&
        source.alpha_at(i) == source.alpha_at(i - 1))
      continue;
    runs.pixels.push_back(source.pixels[i]);
    if (clear) runs.alpha.push_back(source.alpha[i]);
  }
  const std::vector<cga_colours::entry> colours = cga_colours::distinct_colours(runs);
  rgb_image out = fitted;
  for (std::size_t i = 0; i != out.pixels.size(); ++i) {
    const std::uint8_t a = out.alpha_at(i);
    if (a == 0 || colours.empty()) continue;
    const oklab lab = to_oklab(out.pixels[i]);
    float best_distance = INFINITY;
    const cga_colours::entry* best = &colours[0];
    for (const cga_colours::entry& e : colours) {
      const float d = distance(lab, e.lab) + std::fabs(static_cast<float>(e.alpha) - a) / 255.0f;
      if (d < best_distance) {
        best_distance = d;
        best = &e;
      }
    }
    out.pixels[i] = best->colour;
    if (!out.alpha.empty()) out.alpha[i] = best->alpha;
  }
  return out;
}
