#include "art.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "screen.h"

using namespace cga_colours;

namespace {

// Losing every colour edge costs as much as a mean error of this much: far
// more than the error between two near colours, so that areas merge only
// where keeping them apart would show them far from their colours.
constexpr double EDGE_CHARGE = 0.25;
// Edges between colours nearer than this count for less, down to a quarter:
// the shades along an anti-aliased edge matter less than the shapes.
constexpr float EDGE_DISTANCE = 0.1f;
// A colour of at least this Oklab chroma is chromatic, and shown by a colour
// more than MAX_HUE radians round the hue circle, or by a grey, it costs
// HUE_CHARGE more: orange goes to red or brown, not to grey. A grey (below
// half of that chroma) shown by a chromatic colour costs as much: black text
// does not turn red.
constexpr float CHROMATIC = 0.05f;
constexpr float MAX_HUE = 1.1f;
constexpr float HUE_CHARGE = 0.1f;
// And a far hue costs this much whatever the colour's share: small shapes
// keep their hue too where some palette allows it.
constexpr double HUE_FLOOR = 0.03;
constexpr double FORBIDDEN = 1e30;
constexpr double COLLISION = 1e6;  // two colours on one value, where each could have its own

float hue_charge(const oklab& from, const oklab& to) {
  const float chroma = std::hypot(from.a, from.b), shown = std::hypot(to.a, to.b);
  if (chroma < CHROMATIC / 2) return shown >= CHROMATIC ? HUE_CHARGE : 0;
  if (chroma < CHROMATIC) return 0;
  if (shown < CHROMATIC / 2) return HUE_CHARGE;
  float turn = std::fabs(std::atan2(from.b, from.a) - std::atan2(to.b, to.a));
  if (turn > static_cast<float>(M_PI)) turn = 2 * static_cast<float>(M_PI) - turn;
  return turn > MAX_HUE ? HUE_CHARGE : 0;
}

// The picture as its distinct colours, the colour of each pixel, and how
// many edges join each pair of colours.
struct colour_graph {
  std::vector<entry> colours;
  std::vector<std::uint16_t> of_pixel;
  std::vector<double> edges;   // k x k, raw counts, both halves
  std::vector<double> weight;  // k x k, the counts weighted by how far apart
  double total_weight = 0;
};

colour_graph graph_of(const rgb_image& image) {
  colour_graph g;
  g.colours = distinct_colours(image);
  std::vector<std::uint32_t> keys;
  for (const entry& e : g.colours) keys.push_back(key_of(e.colour, e.alpha));
  const std::size_t k = g.colours.size();
  g.of_pixel.resize(image.pixels.size());
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint32_t key = key_of(canonical(image.pixels[i]), image.alpha_at(i));
    g.of_pixel[i] =
        static_cast<std::uint16_t>(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin());
  }
  g.edges.assign(k * k, 0);
  const auto w = static_cast<std::size_t>(image.width);
  const auto join = [&](std::size_t p, std::size_t q) {
    const std::size_t a = g.of_pixel[p], b = g.of_pixel[q];
    if (a != b) {
      g.edges[a * k + b] += 1;
      g.edges[b * k + a] += 1;
    }
  };
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    if ((i + 1) % w != 0) join(i, i + 1);
    if (i + w < image.pixels.size()) join(i, i + w);
  }
  g.weight = g.edges;
  for (std::size_t a = 0; a < k; ++a)
    for (std::size_t b = 0; b < k; ++b) {
      const float d = distance(g.colours[a].lab, g.colours[b].lab);
      g.weight[a * k + b] *= std::clamp(d / EDGE_DISTANCE, 0.25f, 1.0f);
      g.total_weight += g.weight[a * k + b] / 2;
    }
  return g;
}

// What an assignment costs on one screen: cost[i * 4 + v] for colour i on
// value v, and pair[i * k + j] for colours i and j on one value.
struct problem {
  std::size_t k = 0;
  int values = 4;
  std::vector<double> cost, error, pair;
};

problem problem_of(const colour_graph& g, const screen& s, const std::vector<int>& pinned,
                   double pixels) {
  problem p;
  p.k = g.colours.size();
  p.values = s.count;
  p.cost.assign(p.k * 4, FORBIDDEN);
  p.error.assign(p.k * 4, 0);
  for (std::size_t i = 0; i < p.k; ++i) {
    const entry& e = g.colours[i];
    const oklab lab = e.alpha == 255 ? e.lab : to_oklab(blend(e.linear, s.linear[0], e.alpha));
    const double share = static_cast<double>(e.count) / pixels;
    // Text and lines are few pixels but many edges: a far hue counts by
    // whichever is larger, the colour's share of the pixels or a quarter of its
    // share of the edges.
    double edge_share = 0;
    for (std::size_t j = 0; j < p.k && g.total_weight > 0; ++j)
      edge_share += g.weight[i * p.k + j] / (8 * g.total_weight);
    const double weight = std::max(share, edge_share);
    for (int v = 0; v < s.count; ++v) {
      if (pinned[i] >= 0 && pinned[i] != v) continue;
      const float d = e.alpha == 0 ? 0 : distance(lab, s.lab[static_cast<std::size_t>(v)]);
      p.error[i * 4 + static_cast<std::size_t>(v)] = share * d;
      p.cost[i * 4 + static_cast<std::size_t>(v)] =
          share * d + (weight + HUE_FLOOR / HUE_CHARGE) *
                          hue_charge(lab, s.lab[static_cast<std::size_t>(v)]);
    }
  }
  p.pair.assign(p.k * p.k, 0);
  if (g.total_weight > 0)
    for (std::size_t i = 0; i < p.k * p.k; ++i)
      p.pair[i] = EDGE_CHARGE * g.weight[i] / g.total_weight;
  return p;
}

double score(const problem& p, const std::vector<int>& a, bool distinct) {
  double total = 0;
  for (std::size_t i = 0; i < p.k; ++i) {
    total += p.cost[i * 4 + static_cast<std::size_t>(a[i])];
    for (std::size_t j = i + 1; j < p.k; ++j)
      if (a[i] == a[j]) total += distinct ? COLLISION : p.pair[i * p.k + j];
  }
  return total;
}

// Few colours: every assignment is tried, and each colour gets a value of
// its own where it can.
std::vector<int> every_assignment(const problem& p, double& best) {
  std::vector<int> a(p.k, 0), chosen(p.k, 0);
  best = std::numeric_limits<double>::infinity();
  std::size_t combinations = 1;
  for (std::size_t i = 0; i < p.k; ++i) combinations *= static_cast<std::size_t>(p.values);
  for (std::size_t n = 0; n < combinations; ++n) {
    std::size_t rest = n;
    for (std::size_t i = 0; i < p.k; ++i) {
      a[i] = static_cast<int>(rest % static_cast<std::size_t>(p.values));
      rest /= static_cast<std::size_t>(p.values);
    }
    const double s = score(p, a, true);
    if (s < best) {
      best = s;
      chosen = a;
    }
  }
  return chosen;
}

// More colours than values: from each colour's cheapest value, one colour
// is moved at a time while that lowers the score.
std::vector<int> improved_assignment(const problem& p, double& best) {
  std::vector<int> a(p.k, 0);
  for (std::size_t i = 0; i < p.k; ++i)
    for (int v = 1; v < p.values; ++v)
      if (p.cost[i * 4 + static_cast<std::size_t>(v)] <
          p.cost[i * 4 + static_cast<std::size_t>(a[i])])
        a[i] = v;
  const auto cost_of = [&](std::size_t i, int v) {
    double c = p.cost[i * 4 + static_cast<std::size_t>(v)];
    for (std::size_t j = 0; j < p.k; ++j)
      if (j != i && a[j] == v) c += p.pair[i * p.k + j];
    return c;
  };
  for (bool moved = true; moved;) {
    moved = false;
    for (std::size_t i = 0; i < p.k; ++i) {
      double here = cost_of(i, a[i]);
      for (int v = 0; v < p.values; ++v) {
        const double there = cost_of(i, v);
        if (there < here - 1e-12) {
          a[i] = v;
          here = there;
          moved = true;
        }
      }
    }
  }
  best = score(p, a, false);
  return a;
}

}  // namespace

namespace {

// Whether the picture has more than `most` colours (with their opacity),
// found in one pass that stops at the first one too many: a photo is told
// after a few pixels, not by sorting all of them.
bool more_colours_than(const rgb_image& image, std::size_t most) {
  std::vector<std::uint32_t> seen;
  seen.reserve(most + 1);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint32_t key = key_of(image.pixels[i], image.alpha_at(i));
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    if (seen.size() == most) return true;
    seen.push_back(key);
  }
  return false;
}

}  // namespace

bool is_flat_art(const rgb_image& image) {
  if (image.pixels.empty() || more_colours_than(image, ART_COLOURS)) return false;
  const auto w = static_cast<std::size_t>(image.width);
  std::size_t pairs = 0, same = 0;
  for (std::size_t i = 0; i + 1 < image.pixels.size(); ++i) {
    if ((i + 1) % w == 0) continue;
    ++pairs;
    same += image.pixels[i] == image.pixels[i + 1] && image.alpha_at(i) == image.alpha_at(i + 1);
  }
  return pairs == 0 || static_cast<double>(same) >= ART_FLATNESS * static_cast<double>(pairs);
}

art_fit map_art(const rgb_image& image, const std::vector<cga_choice>& candidates,
                const std::vector<colour_pin>& pins) {
  const colour_graph g = graph_of(image);
  std::vector<int> pinned(g.colours.size(), -1);
  for (std::size_t i = 0; i < g.colours.size(); ++i) {
    if (g.colours[i].alpha == 0) pinned[i] = 0;
    for (const colour_pin& pin : pins)
      if (g.colours[i].alpha == 255 && canonical(pin_colour(pin)) == g.colours[i].colour)
        pinned[i] = pin.value;
  }
  const double pixels = std::max<double>(1, static_cast<double>(image.pixels.size()));
  double best = std::numeric_limits<double>::infinity();
  art_fit fit;
  std::vector<int> chosen;
  for (const cga_choice& choice : candidates) {
    const problem p = problem_of(g, screen_of(choice), pinned, pixels);
    double s = 0;
    const std::vector<int> a = g.colours.size() <= static_cast<std::size_t>(p.values)
                                   ? every_assignment(p, s)
                                   : improved_assignment(p, s);
    if (s < best) {
      best = s;
      fit.choice = choice;
      chosen = a;
      fit.q.mean_error = 0;
      for (std::size_t i = 0; i < p.k; ++i)
        fit.q.mean_error += p.error[i * 4 + static_cast<std::size_t>(a[i])];
    }
  }
  fit.q.indices.resize(image.pixels.size());
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    fit.q.indices[i] = static_cast<std::uint8_t>(chosen[g.of_pixel[i]]);
  fit.edges_kept = edges_kept(image, fit.q.indices);
  return fit;
}

double edges_kept(const rgb_image& image, const std::vector<std::uint8_t>& values) {
  const auto w = static_cast<std::size_t>(image.width);
  std::size_t edges = 0, kept = 0;
  const auto look = [&](std::size_t p, std::size_t q) {
    if (image.pixels[p] == image.pixels[q] && image.alpha_at(p) == image.alpha_at(q)) return;
    ++edges;
    kept += values[p] != values[q];
  };
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    if ((i + 1) % w != 0) look(i, i + 1);
    if (i + w < image.pixels.size()) look(i, i + w);
  }
  return edges == 0 ? 1.0 : static_cast<double>(kept) / static_cast<double>(edges);
}

rgb_image with_rgbi_colours(rgb_image image) {
  for (rgb& p : image.pixels)
    if (const auto index = near_rgbi_index(p)) p = RGBI_COLOURS[static_cast<std::size_t>(*index)];
  return image;
}

rgb pin_colour(const colour_pin& pin) {
  const auto index = near_rgbi_index(pin.colour);
  return index ? RGBI_COLOURS[static_cast<std::size_t>(*index)] : pin.colour;
}
