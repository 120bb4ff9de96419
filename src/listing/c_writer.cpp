#include "c_writer.h"

#include <array>
#include <cstring>


// PCXARRAY_NO_SIMD builds the portable path alone, to test it on any machine.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(PCXARRAY_NO_SIMD)
#include <immintrin.h>
#define PCXARRAY_SIMD 1
#endif

namespace {

// Cells are stored 8 bytes apart so that each value is one 8-byte load and
// one 8-byte store; the 3 bytes past the cell land where the next cell, the
// line break or the slack goes.
constexpr std::size_t CELL_STRIDE = 8;

// A byte has only 256 values, so every cell's text is made at compile time
// and formatting is copying.
alignas(64) constexpr auto value_cells = [] {
  std::array<char, 256 * CELL_STRIDE> t{};
  for (int v = 0; v < 256; ++v) {
    char* c = &t[static_cast<std::size_t>(v) * CELL_STRIDE];
    c[0] = v < 100 ? ' ' : static_cast<char>('0' + v / 100);
    c[1] = v < 10 ? ' ' : static_cast<char>('0' + v / 10 % 10);
    c[2] = static_cast<char>('0' + v % 10);
    c[3] = ',';
    c[4] = ' ';
  }
  return t;
}();

inline char* put_cell(char* p, std::uint8_t v) {
  std::memcpy(p, &value_cells[v * CELL_STRIDE], CELL_STRIDE);
  return p + CELL_WIDTH;
}

inline char* put_line_break(char* p) {
  std::memcpy(p, "\r\n", 2);
  return p + 2;
}

#ifdef PCXARRAY_SIMD
// Two lines at a time with AVX2: each 128-bit lane takes the first sixteen
// values of one line, 80 bytes of text, so a line is five 16-byte stores and
// one cell instead of seventeen cell copies. The digits are computed in byte
// lanes and gathered into place by shuffles made at compile time.
constexpr std::size_t SIMD_CELLS = 16;
constexpr std::size_t SIMD_STORES = SIMD_CELLS * CELL_WIDTH / 16;
constexpr std::size_t LINE_TEXT = VALUES_PER_LINE * CELL_WIDTH + 2;
static_assert(VALUES_PER_LINE == SIMD_CELLS + 1, "a line is sixteen cells and one");

// For each byte of one store: the cell whose digit goes there, or 0x80 where
// the shuffle is to give 0, and the ", " that each cell ends in. Both lanes
// use the same pattern, so every row is there twice.
struct cell_shuffle {
  std::uint8_t hundreds[32], tens[32], ones[32], separators[32];
};

alignas(32) constexpr auto cell_shuffles = [] {
  std::array<cell_shuffle, SIMD_STORES> t{};
  for (std::size_t at = 0; at < SIMD_CELLS * CELL_WIDTH; ++at) {
    const auto cell = static_cast<std::uint8_t>(at / CELL_WIDTH);
    const std::size_t place = at % CELL_WIDTH;
    for (const std::size_t j : {at % 16, at % 16 + 16}) {
      cell_shuffle& s = t[at / 16];
      s.hundreds[j] = place == 0 ? cell : 0x80;
      s.tens[j] = place == 1 ? cell : 0x80;
      s.ones[j] = place == 2 ? cell : 0x80;
      s.separators[j] = place == 3 ? ',' : place == 4 ? ' ' : 0;
    }
  }
  return t;
}();

#define PCXARRAY_AVX2 __attribute__((target("avx2")))

PCXARRAY_AVX2 inline __m256i at_least(__m256i v, int k) {
  const __m256i limit = _mm256_set1_epi8(static_cast<char>(k));
  return _mm256_cmpeq_epi8(_mm256_max_epu8(v, limit), v);  // all ones where v >= k
}

PCXARRAY_AVX2 inline __m256i load_mask(const std::uint8_t* m) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(m));
}

// Writes two whole lines, the 174 bytes of the text of in[0..33], and like
// a cell copy a byte or two past them.
PCXARRAY_AVX2 inline char* put_two_lines(char* p, const std::uint8_t* in) {
  const __m256i v = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + VALUES_PER_LINE)), 1);
  const __m256i from_100 = at_least(v, 100);
  const __m256i from_200 = at_least(v, 200);
  const __m256i from_10 = at_least(v, 10);
  const __m256i hundred = _mm256_set1_epi8(100);
  const __m256i hundreds =
      _mm256_sub_epi8(_mm256_setzero_si256(), _mm256_add_epi8(from_100, from_200));
  const __m256i rest = _mm256_sub_epi8(_mm256_sub_epi8(v, _mm256_and_si256(from_100, hundred)),
                                       _mm256_and_si256(from_200, hundred));
  // rest / 10 is (rest * 103) >> 10 for rest below 100; there is no byte
  // multiply, so the even and the odd bytes go through 16-bit lanes apart.
  const __m256i by_103 = _mm256_set1_epi16(103);
  const __m256i even = _mm256_and_si256(rest, _mm256_set1_epi16(0x00FF));
  const __m256i odd = _mm256_srli_epi16(rest, 8);
  const __m256i tens = _mm256_or_si256(
      _mm256_srli_epi16(_mm256_mullo_epi16(even, by_103), 10),
      _mm256_slli_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(odd, by_103), 10), 8));
  // Tens are at most 9, so shifting them as 16-bit lanes never carries into
  // the next byte.
  const __m256i ones = _mm256_sub_epi8(
      rest, _mm256_add_epi8(_mm256_slli_epi16(tens, 3), _mm256_slli_epi16(tens, 1)));

  // A leading zero is a space, and ' ' + 0x10 is '0'.
  const __m256i space = _mm256_set1_epi8(' ');
  const __m256i to_digit = _mm256_set1_epi8(0x10);
  const __m256i hundreds_text =
      _mm256_add_epi8(_mm256_add_epi8(space, _mm256_and_si256(from_100, to_digit)), hundreds);
  const __m256i tens_text =
      _mm256_add_epi8(_mm256_add_epi8(space, _mm256_and_si256(from_10, to_digit)), tens);
  const __m256i ones_text = _mm256_add_epi8(ones, _mm256_set1_epi8('0'));

  __m256i text[SIMD_STORES];
  for (std::size_t k = 0; k < SIMD_STORES; ++k) {
    const cell_shuffle& s = cell_shuffles[k];
    text[k] = _mm256_or_si256(
        _mm256_or_si256(_mm256_shuffle_epi8(hundreds_text, load_mask(s.hundreds)),
                        _mm256_shuffle_epi8(tens_text, load_mask(s.tens))),
        _mm256_or_si256(_mm256_shuffle_epi8(ones_text, load_mask(s.ones)),
                        load_mask(s.separators)));
  }
  // The 17th cell's 8-byte copy reaches into the next line, so the second
  // line is stored after it.
  for (std::size_t k = 0; k < SIMD_STORES; ++k)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * k), _mm256_castsi256_si128(text[k]));
  put_line_break(put_cell(p + SIMD_CELLS * CELL_WIDTH, in[SIMD_CELLS]));
  p += LINE_TEXT;
  for (std::size_t k = 0; k < SIMD_STORES; ++k)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * k), _mm256_extracti128_si256(text[k], 1));
  put_line_break(put_cell(p + SIMD_CELLS * CELL_WIDTH, in[VALUES_PER_LINE + SIMD_CELLS]));
  return p + LINE_TEXT;
}

// All the pairs of lines, in one function so that the above is inlined.
PCXARRAY_AVX2 char* put_line_pairs(char* p, const std::uint8_t* in, std::size_t pairs) {
  for (; pairs > 0; --pairs, in += 2 * VALUES_PER_LINE) p = put_two_lines(p, in);
  return p;
}

// Checked once: the tool must run on any x86-64, with AVX2 or without. The
// CPU data is set up here as well, as static initialisers may run first.
const bool have_avx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

}  // namespace

std::string c_identifier(std::string_view file_part) {
  std::string id;
  if (file_part.empty() || (file_part[0] >= '0' && file_part[0] <= '9')) id += '_';
  for (const char c : file_part) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                      (c >= '0' && c <= '9') || c == '_';
    id += keep ? c : '_';
  }
  return id;
}

std::string format_declarations(std::string_view symbol, std::int64_t data_length) {
  const std::string count = std::to_string(data_length);
  std::string text;
  text.reserve(2 * symbol.size() + 2 * count.size() + 48);
  text.append("int ").append(symbol).append("_SIZE = ").append(count).append(" ;\r\n\r\n");
  text.append("unsigned char far ").append(symbol).append("[").append(count).append("]={\r\n");
  if (data_length == 0) text.append("};");
  return text;
}

std::size_t format_values(const std::uint8_t* in, std::size_t n, listing_state& state,
                          char* out) {
  if (state.values_left < static_cast<std::int64_t>(n))
    n = static_cast<std::size_t>(state.values_left < 0 ? 0 : state.values_left);
  char* p = out;
  std::size_t i = 0;
  int column = state.column;

  // Finish the line that the previous block left open.
  while (i < n && column != 0) {
    p = put_cell(p, in[i++]);
    if (column == LINE_LIMIT) {
      p = put_line_break(p);
      column = 0;
    } else {
      ++column;
    }
  }
#ifdef PCXARRAY_SIMD
  if (have_avx2) {
    const std::size_t pairs = (n - i) / (2 * VALUES_PER_LINE);
    p = put_line_pairs(p, in + i, pairs);
    i += pairs * 2 * VALUES_PER_LINE;
  }
#endif
  // Whole lines: a fixed count the compiler unrolls, with no test per value.
  for (; n - i >= VALUES_PER_LINE; i += VALUES_PER_LINE) {
    for (std::size_t k = 0; k < VALUES_PER_LINE; ++k) p = put_cell(p, in[i + k]);
    p = put_line_break(p);
  }
  for (; i < n; ++i, ++column) p = put_cell(p, in[i]);

  state.column = column;
  state.values_left -= static_cast<std::int64_t>(n);
  if (state.values_left == 0 && n > 0) {
    // The last value's ", " becomes "};"; a line break after it stays.
    std::memcpy(column == 0 ? p - 4 : p - 2, "};", 2);
  }
  return static_cast<std::size_t>(p - out);
}
