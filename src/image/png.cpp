#include "png.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <stb_image.h>
#include <stb_image_write.h>

namespace {

constexpr std::uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

image_result refused(std::string why) {
  image_result r;
  r.error = std::move(why);
  return r;
}

// stb_image's reason for its last failure, which is null when the failure
// was its first allocation.
std::string stb_failure() {
  const char* why = stbi_failure_reason();
  if (why == nullptr || std::strcmp(why, "outofmem") == 0) return "Cannot allocate memory";
  if (*why == '\0') return "bad PNG: corrupt image data";
  return std::string("bad PNG: ") + why;
}

std::uint32_t word(const std::uint8_t* at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
         at[3];
}

void append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool looks_like_png(const std::uint8_t* data, std::size_t n) {
  return n >= sizeof PNG_SIGNATURE && std::memcmp(data, PNG_SIGNATURE, sizeof PNG_SIGNATURE) == 0;
}

unsigned png_header::channels() const {
  switch (colour_type) {
    case 0: return 1;  // grey
    case 2: return 3;  // RGB
    case 3: return 1;  // palette indices
    case 4: return 2;  // grey and alpha
    default: return 4;  // RGBA
  }
}

png_header read_png_header(const std::uint8_t* data, std::size_t n) {
  png_header h;
  if (!looks_like_png(data, n)) {
    h.error = "not a PNG picture";
    return h;
  }
  if (n < 33 || std::memcmp(data + 12, "IHDR", 4) != 0) {
    h.error = "bad PNG: no IHDR chunk";
    return h;
  }
  h.width = word(data + 16);
  h.height = word(data + 20);
  h.bit_depth = data[24];
  h.colour_type = data[25];
  h.interlaced = data[28] != 0;
  const std::string size = std::to_string(h.width) + " x " + std::to_string(h.height);
  const unsigned d = h.bit_depth, t = h.colour_type;
  const bool depth_fits = t == 0   ? d == 1 || d == 2 || d == 4 || d == 8 || d == 16
                          : t == 3 ? d == 1 || d == 2 || d == 4 || d == 8
                                   : (t == 2 || t == 4 || t == 6) && (d == 8 || d == 16);
  if (h.width == 0 || h.height == 0)
    h.error = "bad PNG: zero width or height";
  else if (h.width > MAX_IMAGE_SIDE || h.height > MAX_IMAGE_SIDE ||
           std::size_t{h.width} * h.height > MAX_IMAGE_PIXELS)
    h.error = "too large: " + size;
  else if (!depth_fits)
    h.error = "bad PNG: bit depth " + std::to_string(d) + " with colour type " + std::to_string(t);
  return h;
}

namespace {

// The rows as inflated: a filter byte and the packed samples each, and for
// an interlaced picture the rows of its seven passes, which round up.
std::size_t inflated_size(const png_header& h) {
  const std::size_t row = (std::size_t{h.width} * h.channels() * h.bit_depth + 7) / 8 + 1;
  return std::size_t{h.height} * row + (h.interlaced ? 8 * (std::size_t{h.height} + 8) : 0);
}

}  // namespace

std::size_t png_decode_need(const png_header& h, std::size_t file_size) {
  const std::size_t pixels = std::size_t{h.width} * h.height;
  const std::size_t sample_bytes = h.bit_depth == 16 ? 2 : 1;
  return file_size + inflated_size(h) + pixels * h.channels() * sample_bytes +
         pixels * 4 * sample_bytes;
}

std::string png_budget_refusal(const png_header& h, std::size_t file_size) {
  const std::size_t need = png_decode_need(h, file_size);
  if (need <= PNG_DECODE_BUDGET) return {};
  return "decoding " + std::to_string(h.width) + " x " + std::to_string(h.height) + " at " +
         std::to_string(h.bit_depth) + " bits in " + std::to_string(h.channels()) +
         (h.channels() == 1 ? " channel" : " channels") + " would take " +
         std::to_string(need >> 20) + " MiB, more than the " +
         std::to_string(PNG_DECODE_BUDGET >> 20) + " MiB allowed";
}

std::size_t png_file_bound(const png_header& h) {
  const std::size_t inflated = inflated_size(h);
  return 8 + inflated + inflated / 4 + (std::size_t{16} << 20);
}

namespace {

// The CRC-32 of PNG chunks (polynomial 0xEDB88320), a byte at a time.
struct crc_table {
  std::uint32_t entry[256];
  constexpr crc_table() : entry() {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entry[i] = c;
    }
  }
};
constexpr crc_table CRC_TABLE;

std::uint32_t crc_of(const std::uint8_t* data, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) c = CRC_TABLE.entry[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// A fuzzer's changes would almost never keep a CRC right, and so would never
// reach the decoder behind the check: fuzzing builds leave it out.
#ifdef PCXARRAY_FUZZING
constexpr bool CHECK_CRCS = false;
#else
constexpr bool CHECK_CRCS = true;
#endif

// Where the chunks that matter here are, once every chunk is known sound.
struct chunk_places {
  std::size_t palette_at = 0, palette_length = 0;  // PLTE's data
  std::size_t alpha_at = 0, alpha_length = 0;      // tRNS's data
};

// Why the chunks are no sound PNG, or empty. stb_image allocates what a
// chunk's length says before it reads the chunk, so a few bytes could make
// it ask for gigabytes: every chunk must lie within the file. It checks no
// CRC either, so damaged data would decode to other pixels.
std::string chunk_refusal(const std::uint8_t* data, std::size_t n, chunk_places& places) {
  bool image_data = false;
  for (std::size_t at = 8; at < n;) {
    if (n - at < 12) return "bad PNG: truncated in a chunk header";
    const std::uint32_t chunk_length = word(data + at);
    const std::string type(reinterpret_cast<const char*>(data + at + 4), 4);
    if (chunk_length > n - at - 12)
      return "bad PNG: truncated (its " + type + " chunk runs past the end)";
    if (CHECK_CRCS &&
        crc_of(data + at + 4, std::size_t{chunk_length} + 4) != word(data + at + 8 + chunk_length))
      return "bad PNG: its " + type + " chunk at byte " + std::to_string(at) +
             " fails its CRC (the file is damaged)";
    if (type == "IEND") return image_data ? "" : "bad PNG: no IDAT chunk (no image data)";
    if (type == "IDAT") image_data = true;
    if (type == "PLTE") places.palette_at = at + 8, places.palette_length = chunk_length;
    if (type == "tRNS") places.alpha_at = at + 8, places.alpha_length = chunk_length;
    at += std::size_t{chunk_length} + 12;
  }
  return "bad PNG: no IEND chunk (the file is cut short)";
}

// stb_image expands palette indices through a table of 256 entries, of which
// it fills only those that PLTE holds, so indices past them would take
// whatever the stack held. So a palette picture is decoded as the grey
// picture of its indices (IHDR's colour type 3 made 0, tRNS renamed so that
// it is skipped), and the indices looked up here: one past the palette is
// refused.
std::vector<std::uint8_t> as_grey(const std::uint8_t* data, std::size_t n,
                                  const chunk_places& places) {
  std::vector<std::uint8_t> grey(data, data + n);
  grey[25] = 0;
  if (places.alpha_length > 0) grey[places.alpha_at - 1] = 'x';  // tRNx: unknown, skipped
  return grey;
}

// The pixels of a palette picture from the grey values of its indices,
// which stb_image scales to 0..255 below 8 bits.
std::string take_indices(const stbi_uc* grey, const png_header& h, const std::uint8_t* data,
                         const chunk_places& places, rgb_image& image) {
  const unsigned scale = 255u / ((1u << h.bit_depth) - 1u);
  const std::size_t colours = places.palette_length / 3;
  const std::uint8_t* palette = data + places.palette_at;
  const std::uint8_t* alpha = data + places.alpha_at;
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const unsigned index = grey[i] / scale;
    if (index >= colours)
      return "bad PNG: pixel " + std::to_string(i % h.width) + "," + std::to_string(i / h.width) +
             " is colour " + std::to_string(index) + ", past the " + std::to_string(colours) +
             " of its palette";
    image.pixels[i] = {palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]};
    image.alpha[i] = index < places.alpha_length ? alpha[index] : 255;
  }
  return {};
}

// The pixels of any other picture, from stb_image's RGBA.
void take_rgba(const stbi_uc* pixels, rgb_image& image) {
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const stbi_uc* p = pixels + 4 * i;
    image.pixels[i] = {p[0], p[1], p[2]};
    image.alpha[i] = p[3];
  }
}

}  // namespace

image_result read_png(const std::uint8_t* data, std::size_t n) {
  const png_header header = read_png_header(data, n);
  if (!header.error.empty()) return refused(header.error);
  if (n > static_cast<std::size_t>(INT32_MAX)) return refused("too large a file");
  if (std::string why = png_budget_refusal(header, n); !why.empty()) return refused(std::move(why));
  chunk_places places;
  if (std::string why = chunk_refusal(data, n, places); !why.empty()) return refused(std::move(why));
  const bool paletted = header.colour_type == 3;
  if (paletted && places.palette_length == 0) return refused("bad PNG: no PLTE chunk");
  const std::vector<std::uint8_t> grey = paletted ? as_grey(data, n, places) : std::vector<std::uint8_t>();
  const std::uint8_t* decoded = paletted ? grey.data() : data;
  int w = 0, h = 0, got = 0;
  stbi_uc* pixels =
      stbi_load_from_memory(decoded, static_cast<int>(n), &w, &h, &got, paletted ? 1 : 4);
  if (pixels == nullptr) return refused(stb_failure());
  image_result r;
  r.image.width = w;
  r.image.height = h;
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  r.image.pixels.resize(count);
  r.image.alpha.resize(count);
  std::string why;
  if (paletted)
    why = take_indices(pixels, header, data, places, r.image);
  else
    take_rgba(pixels, r.image);
  stbi_image_free(pixels);
  if (!why.empty()) return refused(std::move(why));
  if (std::all_of(r.image.alpha.begin(), r.image.alpha.end(), [](std::uint8_t a) { return a == 255; }))
    r.image.alpha.clear();
  return r;
}

std::vector<std::uint8_t> write_png(const rgb_image& image) {
  std::vector<std::uint8_t> raw(image.pixels.size() * 3);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    raw[3 * i] = image.pixels[i].r;
    raw[3 * i + 1] = image.pixels[i].g;
    raw[3 * i + 2] = image.pixels[i].b;
  }
  std::vector<std::uint8_t> out;
  if (stbi_write_png_to_func(append, &out, image.width, image.height, 3, raw.data(),
                             image.width * 3) == 0)
    out.clear();
  return out;
}
