#include "png.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <zlib.h>

#include <stb_image_write.h>

namespace {

constexpr std::uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

image_result refused(std::string why) {
  image_result r;
  r.error = std::move(why);
  return r;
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

std::size_t png_file_bound(const png_header& h) {
  const std::size_t inflated = inflated_size(h);
  return 8 + inflated + inflated / 4 + (std::size_t{16} << 20);
}

namespace {

// A fuzzer's changes would almost never keep a CRC or the Adler-32 right,
// and so would never reach the decoder behind the checks: fuzzing builds
// leave both out.
#ifdef PCXARRAY_FUZZING
constexpr bool CHECK_SUMS = false;
#else
constexpr bool CHECK_SUMS = true;
#endif

// How much of the file is read at a time.
constexpr std::size_t PIECE = 65536;

// The file's bytes through a buffer of a piece, counted.
class byte_source {
 public:
  byte_source(const png_bytes_from& from, std::size_t size) : from_(from), size_(size) {}
  // The next bytes in place, at most `n`: fewer only where the buffer or
  // the file ends; none at the end or when reading failed (why()).
  const std::uint8_t* next(std::size_t n, std::size_t& got) {
    if (at_ == end_ && why_.empty()) {
      end_ = from_(buffer_.data(), buffer_.size(), why_);
      at_ = 0;
    }
    got = std::min(n, end_ - at_);
    const std::uint8_t* p = buffer_.data() + at_;
    at_ += got;
    offset_ += got;
    return p;
  }
  // Exactly `n` bytes into `out`, or fewer where the file ends.
  std::size_t take(std::uint8_t* out, std::size_t n) {
    std::size_t done = 0;
    while (done != n) {
      std::size_t got;
      const std::uint8_t* p = next(n - done, got);
      if (got == 0) break;
      std::memcpy(out + done, p, got);
      done += got;
    }
    return done;
  }
  std::size_t offset() const { return offset_; }
  // The bytes left in the file as its size says: SIZE_MAX when unknown.
  std::size_t left() const { return size_ - std::min(size_, offset_); }
  const std::string& why() const { return why_; }

 private:
  const png_bytes_from& from_;
  std::size_t size_;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(PIECE);
  std::size_t at_ = 0, end_ = 0, offset_ = 0;
  std::string why_;
};

// The chunks one after another, each's CRC checked at its end.
class chunk_walk {
 public:
  chunk_walk(const png_bytes_from& from, std::size_t size) : in_(from, size) {}
  byte_source& in() { return in_; }

  // The next chunk's length and type, or why there is none.
  std::string start() {
    ++number_;
    at_ = in_.offset();
    std::uint8_t head[8];
    const std::size_t got = in_.take(head, sizeof head);
    if (!in_.why().empty()) return in_.why();
    if (got == 0) return "bad PNG: no IEND chunk (the file is cut short)";
    if (got < sizeof head) return "bad PNG: truncated in a chunk header";
    left_ = word(head);
    type_.assign(reinterpret_cast<const char*>(head + 4), 4);
    if (std::size_t{left_} + 4 > in_.left()) return cut();
    crc_ = static_cast<std::uint32_t>(crc32(0, head + 4, 4));
    finished_ = false;
    return {};
  }
  // The chunk's next data in place, at most `n` bytes; none when it has no
  // more.
  std::string data(std::size_t n, const std::uint8_t*& p, std::size_t& got) {
    got = 0;
    if (left_ == 0) return {};
    p = in_.next(std::min<std::size_t>(n, left_), got);
    if (got == 0) return in_.why().empty() ? cut() : in_.why();
    crc_ = static_cast<std::uint32_t>(crc32(crc_, p, static_cast<uInt>(got)));
    left_ -= static_cast<std::uint32_t>(got);
    return {};
  }
  // Reads the rest of the chunk and its CRC, and checks it.
  std::string finish() {
    finished_ = true;
    while (left_ > 0) {
      const std::uint8_t* p;
      std::size_t got;
      if (std::string why = data(PIECE, p, got); !why.empty()) return why;
    }
    std::uint8_t crc[4];
    if (in_.take(crc, sizeof crc) < sizeof crc) return in_.why().empty() ? cut() : in_.why();
    if (CHECK_SUMS && word(crc) != crc_)
      return "bad PNG: its " + type_ + " chunk at byte " + std::to_string(at_) +
             " fails its CRC (the file is damaged)";
    return {};
  }
  // The chunk's data into `out`, as much as fits, the rest read past; and
  // its CRC checked.
  std::string read(std::uint8_t* out, std::size_t room) {
    const std::size_t want = std::min<std::size_t>(room, left_);
    const std::size_t got = in_.take(out, want);
    crc_ = static_cast<std::uint32_t>(crc32(crc_, out, static_cast<uInt>(got)));
    left_ -= static_cast<std::uint32_t>(got);
    if (got < want) return in_.why().empty() ? cut() : in_.why();
    return finish();
  }
  const std::string& type() const { return type_; }
  std::uint32_t length_left() const { return left_; }
  // Whether the chunk was read to its end, or never started.
  bool finished() const { return finished_; }
  // How many chunks were started: the chunk's number, from 1.
  std::size_t number() const { return number_; }

 private:
  std::string cut() const { return "bad PNG: truncated (its " + type_ + " chunk runs past the end)"; }

  byte_source in_;
  std::size_t at_ = 0;  // where the chunk starts
  std::string type_;
  std::uint32_t left_ = 0, crc_ = 0;
  bool finished_ = true;
  std::size_t number_ = 0;
};

// Inflated bytes, and where the chunks stood once they were inflated: the
// chunk being read, and whether it was an IDAT chunk half read.
struct batch {
  std::vector<std::uint8_t> bytes;
  std::size_t number = 0;  // the batch's, from 1
  std::size_t chunk = 0;
  bool half = false;
};

// The inflated image data, from IDAT chunks one after another: `rows`
// bytes of it, what the picture's rows take. A large picture is inflated on
// a thread of its own, a few batches ahead of the rows being unfiltered;
// what it finds is told as if it had kept to the batch being read, so that
// a damaged file is refused for the same reason either way.
class image_data {
 public:
  image_data(chunk_walk& chunks, std::size_t rows) : chunks_(chunks), left_(rows) {}
  ~image_data() {
    stop();
    if (open_) inflateEnd(&z_);
  }
  image_data(const image_data&) = delete;
  image_data& operator=(const image_data&) = delete;

  std::string open() {
    if (inflateInit(&z_) != Z_OK) return "Cannot allocate memory";
    open_ = true;
    if (!CHECK_SUMS && inflateValidate(&z_, 0) != Z_OK) return "Cannot allocate memory";
    if (left_ >= AHEAD_FROM) start();
    return {};
  }
  // Exactly `n` bytes of it into `out`.
  std::string read(std::uint8_t* out, std::size_t n) {
    while (n > 0) {
      if (at_ == now_.bytes.size()) {
        next_batch();
        if (now_.bytes.empty()) {
          if (failure_) std::rethrow_exception(failure_);
          if (!held_.empty()) return held_;
          return "bad PNG: too little image data for its rows";
        }
      }
      const std::size_t k = std::min(n, now_.bytes.size() - at_);
      std::memcpy(out, now_.bytes.data() + at_, k);
      at_ += k;
      out += k;
      n -= k;
    }
    return {};
  }
  // Once every row is read: the zlib stream must end there, with its
  // Adler-32, and no data follow it. The chunk after the image data is then
  // started.
  std::string finish() {
    stop();
    finishing_ = true;
    if (!held_.empty()) return held_;
    std::uint8_t extra;
    while (!ended_) {
      z_.next_out = &extra;
      z_.avail_out = 1;
      if (std::string why = inflate_some(); !why.empty()) return why;
      if (z_.avail_out == 0) return "bad PNG: more image data than its rows take";
    }
    for (;;) {
      if (z_.avail_in > 0 || chunks_.length_left() > 0) return after_end();
      if (std::string why = chunks_.finish(); !why.empty()) return why;
      if (std::string why = chunks_.start(); !why.empty()) return why;
      if (chunks_.type() != "IDAT") return {};
    }
  }
  // Why decoding stopped, unless the chunk it stopped in is damaged or cut
  // short, which says more: the damage is why.
  std::string failed(std::string why) {
    stop();
    if (finishing_) return chunk_failure(std::move(why), more_ && !chunks_.finished());
    // A damaged chunk met while inflating the batch being read.
    if (held_chunk_ && held_batch_ == now_.number) return held_;
    if (!now_.half) return why;
    // The thread went on in that chunk, and found it damaged, or is still in it.
    if (held_chunk_ && held_at_chunk_ == now_.chunk) return held_;
    if (chunks_.number() == now_.chunk) return chunk_failure(std::move(why), !chunks_.finished());
    return why;  // the thread read that chunk to its end, and it was sound
  }

 private:
  static std::string after_end() { return "bad PNG: data after the end of its image data"; }

  // The damage in the rest of the chunk being read, if it is half read, else why.
  std::string chunk_failure(std::string why, bool half) {
    if (!half) return why;
    std::string chunk = chunks_.finish();
    return chunk.empty() ? why : chunk;
  }

  // Whether inflating is over: the stream has ended, failed, or given the
  // rows all they take.
  bool exhausted() const { return ended_ || !held_.empty() || left_ == 0; }

  // Inflates up to BATCH bytes at once, never past the rows: zlib's fast
  // loop stops short of the end of what it is given, so a row at a time
  // would spend much of each row in its slow one. A failure is held until a
  // byte after those that came before it is wanted, so that it is found
  // where it always was.
  void inflate_batch(batch& out) {
    const std::size_t n = std::min(BATCH, left_);
    out.number = ++batches_;
    out.bytes.resize(n);
    z_.next_out = out.bytes.data();
    z_.avail_out = static_cast<uInt>(n);
    while (z_.avail_out > 0 && !ended_ && held_.empty()) {
      held_ = inflate_some();
      if (!held_.empty()) held_batch_ = batches_;
    }
    out.bytes.resize(n - z_.avail_out);
    left_ -= out.bytes.size();
    out.chunk = chunks_.number();
    out.half = more_ && !chunks_.finished();
  }

  // The batch after the one read, inflated here or taken from the thread's;
  // no bytes when inflating is over.
  void next_batch() {
    at_ = 0;
    if (!ahead_.joinable()) {
      if (!exhausted()) inflate_batch(now_);
      else now_.bytes.clear();
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    spare_.push_back(std::move(now_.bytes));
    now_.bytes.clear();
    wake_.notify_all();
    wake_.wait(lock, [this] { return !full_.empty() || stopped_; });
    if (full_.empty()) return;
    now_ = std::move(full_.front());
    full_.pop_front();
  }

  // The thread, with eight batches to fill in turn; without it (no thread
  // to be had) the batches are inflated as they are read.
  void start() {
    try {
      spare_.resize(8);
      ahead_ = std::thread([this] { run_ahead(); });
    } catch (const std::exception&) {
      spare_.clear();
    }
  }
  void run_ahead() {
    try {
      for (;;) {
        batch b;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          wake_.wait(lock, [this] { return !spare_.empty() || cancelled_; });
          if (cancelled_ || exhausted()) break;
          b.bytes = std::move(spare_.back());
          spare_.pop_back();
        }
        inflate_batch(b);
        const std::lock_guard<std::mutex> lock(mutex_);
        full_.push_back(std::move(b));
        wake_.notify_all();
      }
    } catch (...) {
      failure_ = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    wake_.notify_all();
  }
  // Ends the thread, if there is one, so that what follows has zlib and the
  // chunks to itself.
  void stop() {
    if (!ahead_.joinable()) return;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      cancelled_ = true;
      wake_.notify_all();
    }
    ahead_.join();
  }

  // Feeds zlib more of the chunks when it has taken all it was given, and
  // inflates.
  std::string inflate_some() {
    while (z_.avail_in == 0) {
      if (!more_) return "bad PNG: its image data is cut short";
      const std::uint8_t* p;
      std::size_t got;
      std::string why = chunks_.data(PIECE, p, got);
      if (why.empty() && got > 0) {
        z_.next_in = const_cast<Bytef*>(p);
        z_.avail_in = static_cast<uInt>(got);
        continue;
      }
      // The chunk is done: the next may hold more.
      if (why.empty()) why = chunks_.finish();
      if (why.empty()) why = chunks_.start();
      held_at_chunk_ = chunks_.number();  // the next one, if it was its start that failed
      held_chunk_ = !why.empty();
      if (held_chunk_) return why;
      more_ = chunks_.type() == "IDAT";
    }
    const int r = inflate(&z_, Z_NO_FLUSH);
    if (r == Z_OK) return {};
    if (r == Z_STREAM_END) {
      ended_ = true;
      return {};
    }
    if (r == Z_MEM_ERROR) return "Cannot allocate memory";
    if (r == Z_NEED_DICT) return "bad PNG: its image data needs a preset dictionary";
    const std::string what = z_.msg != nullptr ? z_.msg : "corrupt";
    if (what == "incorrect data check")
      return "bad PNG: its image data fails its Adler-32 check (the file is damaged)";
    return "bad PNG: corrupt image data (" + what + ")";
  }

  static constexpr std::size_t BATCH = std::size_t{1} << 18;
  // A picture of fewer inflated bytes than this is inflated as it is read:
  // a thread would cost more than it saves.
  static constexpr std::size_t AHEAD_FROM = 4 * BATCH;

  chunk_walk& chunks_;
  std::size_t left_;  // of the rows' bytes, those not yet inflated
  batch now_;         // the batch being read, up to at_
  std::size_t at_ = 0, batches_ = 0;
  std::string held_;  // why inflating failed after the batches' bytes
  bool held_chunk_ = false;  // whether a chunk's damage was why
  std::size_t held_batch_ = 0, held_at_chunk_ = 0;  // the batch, and the chunk it was in
  z_stream z_{};
  bool open_ = false;
  bool ended_ = false;      // the zlib stream has ended
  bool more_ = true;        // the chunk being read is an IDAT chunk
  bool finishing_ = false;  // the rows are read; the chunks are as they stand

  std::thread ahead_;
  std::mutex mutex_;  // over the batches and the flags below
  std::condition_variable wake_;
  std::vector<std::vector<std::uint8_t>> spare_;  // room for batches to fill
  std::deque<batch> full_;                        // batches to read, in order
  bool cancelled_ = false, stopped_ = false;
  std::exception_ptr failure_;  // what the thread threw (memory running out)
};

// The seven passes of Adam7, and the one pass of a picture not interlaced.
struct pass {
  unsigned x0, y0, dx, dy;
};
constexpr pass ADAM7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr pass WHOLE = {0, 0, 1, 1};

int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  if (pb <= pc) return b;
  return c;
}

// Undoes a row's filter in place, given the row above (zeros for a pass's
// first) and the bytes a pixel takes, at least 1. The first pixel, which
// has none to its left, is done apart, so that the loops over the rest
// hold no test.
std::string unfilter(unsigned filter, std::uint8_t* row, const std::uint8_t* above,
                     std::size_t n, std::size_t bpp) {
  const std::size_t first = std::min(n, bpp);
  switch (filter) {
    case 0: break;
    case 1:
      for (std::size_t i = bpp; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
      break;
    case 2:
      for (std::size_t i = 0; i != n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
      break;
    case 3:
      for (std::size_t i = 0; i != first; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + (above[i] >> 1));
      for (std::size_t i = first; i < n; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + ((unsigned{row[i - bpp]} + above[i]) >> 1));
      break;
    case 4:
      for (std::size_t i = 0; i != first; ++i) row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
      for (std::size_t i = first; i < n; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + paeth(row[i - bpp], above[i], above[i - bpp]));
      break;
    default: return "bad PNG: a row has filter type " + std::to_string(filter) + ", not 0 to 4";
  }
  return {};
}

// Sample k of a row at the picture's depth, whole.
unsigned sample(const std::uint8_t* row, std::size_t k, unsigned depth) {
  if (depth == 8) return row[k];
  if (depth == 16) return unsigned{row[2 * k]} << 8 | row[2 * k + 1];
  const std::size_t bit = k * depth;
  return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
}

// What grey below 8 bits is multiplied by to reach 0..255.
unsigned grey_scale(unsigned depth) { return depth >= 8 ? 1 : 255 / ((1u << depth) - 1); }

// The pixels of the rows as they are unfiltered: colour, opacity, palette
// and colour key. 16 bits are cut to their high byte; a colour key is held
// to the whole sample at 16 bits, and below that to its low byte scaled as
// grey is (a key past the depth then matches nothing, or what it wraps to).
class pixel_writer {
 public:
  pixel_writer(const png_header& h, rgb_image& image) : h_(h), image_(image) {}

  // PLTE's data, checked to be at most 256 colours of 3 bytes.
  void palette(const std::uint8_t* colours, std::size_t length) {
    std::memcpy(palette_, colours, length);
    colours_ = length / 3;
  }
  // tRNS of a palette picture: an opacity a colour, for as many as it gives.
  void palette_alpha(const std::uint8_t* alpha, std::size_t count) {
    alphas_ = std::min(count, sizeof palette_alpha_);
    std::memcpy(palette_alpha_, alpha, alphas_);
  }
  // tRNS of a grey or RGB picture: a 16-bit value a channel (those past a
  // grey picture's one are not looked at).
  void key(const std::uint8_t* values) {
    has_key_ = true;
    const auto whole = [values](unsigned c) { return unsigned{values[2 * c]} << 8 | values[2 * c + 1]; };
    key16_ = {whole(0), whole(1), whole(2)};
    const unsigned scale = grey_scale(h_.bit_depth);
    const auto low = [scale](unsigned v) { return static_cast<std::uint8_t>((v & 0xFF) * scale); };
    key8_ = {low(key16_.r), low(key16_.g), low(key16_.b)};
  }

  // A row of `count` pixels, the first at pixel `at`, `step` apart.
  void row(const std::uint8_t* s, std::size_t count, std::size_t at, std::size_t step) {
    const std::size_t all = std::size_t{h_.width} * h_.height;
    if (image_.pixels.capacity() == 0) {
      // Made for the first row, not before: a header alone costs nothing.
      // With room for a third more, which costs nothing until used: enough
      // for fit_to_screen to make the pixels RGBA in place.
      image_.pixels.reserve((all * 4 + 2) / 3);
    }
    // The passes of an interlaced picture go all over it; other rows come
    // in order, and each adds itself, so that the picture is not set to
    // zeros in one sweep of memory before it is written in another.
    image_.pixels.resize(h_.interlaced ? all : at + count);
    if (eight_bit_colour(s, count, at, step)) return;
    const unsigned d = h_.bit_depth;
    for (std::size_t i = 0; i < count; ++i, at += step) {
      switch (h_.colour_type) {
        case 0: {
          const unsigned v = sample(s, i, d);
          const std::uint8_t g = eight(v);
          const bool clear = has_key_ && (d == 16 ? v == key16_.r : g == key8_.r);
          put(at, {g, g, g}, clear ? 0 : 255);
          break;
        }
        case 2: {
          const unsigned r = sample(s, 3 * i, d), g = sample(s, 3 * i + 1, d),
                         b = sample(s, 3 * i + 2, d);
          const rgb c{eight(r), eight(g), eight(b)};
          const bool clear =
              has_key_ && (d == 16 ? r == key16_.r && g == key16_.g && b == key16_.b : c == key8_);
          put(at, c, clear ? 0 : 255);
          break;
        }
        case 3: {
          const unsigned index = sample(s, i, d);
          if (index >= colours_) {
            if (at < bad_at_) bad_at_ = at, bad_colour_ = index;
            break;
          }
          const std::uint8_t* p = palette_ + 3 * index;
          put(at, {p[0], p[1], p[2]}, index < alphas_ ? palette_alpha_[index] : 255);
          break;
        }
        case 4: {
          const std::uint8_t g = eight(sample(s, 2 * i, d));
          put(at, {g, g, g}, eight(sample(s, 2 * i + 1, d)));
          break;
        }
        default:
          put(at, {eight(sample(s, 4 * i, d)), eight(sample(s, 4 * i + 1, d)),
                   eight(sample(s, 4 * i + 2, d))},
              eight(sample(s, 4 * i + 3, d)));
      }
    }
  }

  // Why the picture is refused for a pixel past its palette, or empty: the
  // first such pixel, row by row.
  std::string refusal() const {
    if (bad_at_ == SIZE_MAX) return {};
    const std::size_t w = h_.width;
    return "bad PNG: pixel " + std::to_string(bad_at_ % w) + "," + std::to_string(bad_at_ / w) +
           " is colour " + std::to_string(bad_colour_) + ", past the " + std::to_string(colours_) +
           " of its palette";
  }

 private:
  std::uint8_t eight(unsigned v) const {
    const unsigned d = h_.bit_depth;
    return static_cast<std::uint8_t>(d == 16 ? v >> 8 : v * grey_scale(d));
  }
  // The rows of most photographs, 8-bit RGB or RGBA without a colour key
  // and not interlaced, copied as they are; false for any other.
  bool eight_bit_colour(const std::uint8_t* s, std::size_t count, std::size_t at,
                        std::size_t step) {
    if (h_.bit_depth != 8 || step != 1 || has_key_ || (h_.colour_type != 2 && h_.colour_type != 6))
      return false;
    static_assert(sizeof(rgb) == 3, "RGB pixels are 3 bytes");
    rgb* const out = image_.pixels.data() + at;
    if (h_.colour_type == 2) {
      std::memcpy(static_cast<void*>(out), s, 3 * count);
      return true;
    }
    for (std::size_t i = 0; i < count; ++i, s += 4) {
      out[i] = {s[0], s[1], s[2]};
      if (s[3] != 255) put(at + i, out[i], s[3]);
    }
    return true;
  }
  // The opacity is kept only from the first pixel that is not opaque on.
  void put(std::size_t at, rgb c, std::uint8_t a) {
    image_.pixels[at] = c;
    if (a == 255) return;
    if (image_.alpha.empty()) image_.alpha.assign(std::size_t{h_.width} * h_.height, 255);
    image_.alpha[at] = a;
  }

  const png_header& h_;
  rgb_image& image_;
  std::uint8_t palette_[768] = {}, palette_alpha_[256] = {};
  std::size_t colours_ = 0, alphas_ = 0;
  bool has_key_ = false;
  struct { unsigned r, g, b; } key16_{};
  rgb key8_;
  std::size_t bad_at_ = SIZE_MAX;
  unsigned bad_colour_ = 0;
};

// The bytes of a row of so many pixels, without its filter byte.
std::size_t row_bytes(const png_header& h, std::size_t pixels) {
  return (pixels * h.channels() * h.bit_depth + 7) / 8;
}

// A pass's pixels across and down: none where the picture is too small to
// reach its first (x0 and y0 are below dx and dy).
struct pass_size {
  std::size_t width, height;
};
pass_size size_of(const png_header& h, const pass& a) {
  return {(h.width + a.dx - 1 - a.x0) / a.dx, (h.height + a.dy - 1 - a.y0) / a.dy};
}

const pass* passes_of(const png_header& h, std::size_t& count) {
  count = h.interlaced ? 7 : 1;
  return h.interlaced ? ADAM7 : &WHOLE;
}

// The inflated bytes that every row takes, its filter byte and its pixels,
// pass by pass; a pass with no pixels across has no rows.
std::size_t rows_bytes(const png_header& h) {
  std::size_t count, all = 0;
  const pass* passes = passes_of(h, count);
  for (std::size_t p = 0; p < count; ++p) {
    const pass_size s = size_of(h, passes[p]);
    if (s.width > 0) all += s.height * (row_bytes(h, s.width) + 1);
  }
  return all;
}

// Inflates, unfilters and writes out every row, pass by pass.
std::string decode_rows(const png_header& h, image_data& data, pixel_writer& out) {
  const std::size_t bpp = std::max<std::size_t>(1, std::size_t{h.channels()} * h.bit_depth / 8);
  std::vector<std::uint8_t> row(row_bytes(h, h.width) + 1), above(row.size());
  std::size_t count;
  const pass* passes = passes_of(h, count);
  for (std::size_t p = 0; p < count; ++p) {
    const pass& a = passes[p];
    const pass_size s = size_of(h, a);
    if (s.width == 0) continue;
    const std::size_t n = row_bytes(h, s.width);
    std::fill(above.begin(), above.end(), 0);
    for (std::size_t y = 0; y < s.height; ++y) {
      if (std::string why = data.read(row.data(), n + 1); !why.empty()) return why;
      if (std::string why = unfilter(row[0], row.data() + 1, above.data() + 1, n, bpp); !why.empty())
        return why;
      out.row(row.data() + 1, s.width, (a.y0 + y * a.dy) * h.width + a.x0, a.dx);
      std::swap(row, above);
    }
  }
  return {};
}

// Whether a chunk type is critical: its first letter is upper case.
bool critical(const std::string& type) { return (type[0] & 0x20) == 0; }

}  // namespace

image_result read_png(const png_bytes_from& from, std::size_t size) {
  chunk_walk chunks(from, size);
  std::uint8_t head[33];
  const std::size_t got = chunks.in().take(head, sizeof head);
  if (!chunks.in().why().empty()) return refused(chunks.in().why());
  const png_header h = read_png_header(head, got);
  if (!h.error.empty()) return refused(h.error);
  if (word(head + 8) != 13) return refused("bad PNG: its IHDR chunk is not 13 bytes long");
  if (CHECK_SUMS && static_cast<std::uint32_t>(crc32(0, head + 12, 17)) != word(head + 29))
    return refused("bad PNG: its IHDR chunk at byte 8 fails its CRC (the file is damaged)");
  if (head[26] != 0) return refused("bad PNG: compression method " + std::to_string(head[26]));
  if (head[27] != 0) return refused("bad PNG: filter method " + std::to_string(head[27]));
  if (head[28] > 1) return refused("bad PNG: interlace method " + std::to_string(head[28]));

  image_result r;
  r.image.width = static_cast<int>(h.width);
  r.image.height = static_cast<int>(h.height);
  pixel_writer out(h, r.image);
  const bool paletted = h.colour_type == 3;
  std::size_t palette_bytes = 0;
  // The chunks before the image data: the palette and tRNS are kept.
  for (;;) {
    if (std::string why = chunks.start(); !why.empty()) return refused(std::move(why));
    const std::string type = chunks.type();
    if (type == "IDAT") break;
    const std::uint32_t length = chunks.length_left();
    std::uint8_t held[768] = {};
    if (std::string why = chunks.read(held, sizeof held); !why.empty()) return refused(std::move(why));
    if (type == "IEND") return refused("bad PNG: no IDAT chunk (no image data)");
    if (type == "IHDR") return refused("bad PNG: a second IHDR chunk");
    if (type == "PLTE") {
      if (length > 768 || length % 3 != 0)
        return refused("bad PNG: a PLTE chunk of " + std::to_string(length) + " bytes");
      out.palette(held, length);
      palette_bytes = length;
    } else if (type == "tRNS" && paletted) {
      out.palette_alpha(held, length);
    } else if (type == "tRNS") {
      if (h.colour_type & 4) return refused("bad PNG: tRNS in a picture with alpha");
      if (length != 2 * h.channels())
        return refused("bad PNG: a tRNS chunk of " + std::to_string(length) + " bytes");
      out.key(held);
    } else if (critical(type)) {
      return refused("bad PNG: unknown critical chunk " + type);
    }
  }
  if (paletted && palette_bytes == 0) return refused("bad PNG: no PLTE chunk");

  image_data data(chunks, rows_bytes(h));
  if (std::string why = data.open(); !why.empty()) return refused(std::move(why));
  if (std::string why = decode_rows(h, data, out); !why.empty())
    return refused(data.failed(std::move(why)));
  if (std::string why = data.finish(); !why.empty()) return refused(data.failed(std::move(why)));
  // The chunks after it, up to IEND.
  for (;;) {
    const std::string type = chunks.type();
    if (std::string why = chunks.finish(); !why.empty()) return refused(std::move(why));
    if (type == "IEND") break;
    if (type == "IDAT") return refused("bad PNG: its IDAT chunks are not one after another");
    if (type == "PLTE" || type == "tRNS" || type == "IHDR")
      return refused("bad PNG: its " + type + " chunk comes after the image data");
    if (critical(type)) return refused("bad PNG: unknown critical chunk " + type);
    if (std::string why = chunks.start(); !why.empty()) return refused(std::move(why));
  }
  if (std::string why = out.refusal(); !why.empty()) return refused(std::move(why));
  return r;
}

image_result read_png(const std::uint8_t* data, std::size_t n) {
  std::size_t given = 0;
  const png_bytes_from from = [&](std::uint8_t* out, std::size_t want, std::string&) {
    const std::size_t k = std::min(want, n - given);
    std::copy_n(data + given, k, out);
    given += k;
    return k;
  };
  return read_png(from, n);
}

std::vector<std::uint8_t> write_png(const rgb_image& image) {
  std::vector<std::uint8_t> raw(image.pixels.size() * 3);
  for (std::size_t i = 0; i != image.pixels.size(); ++i) {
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
