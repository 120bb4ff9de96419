// The generated C source: a size variable and a far array holding every
// picture byte after the header, still run-length encoded, in a fixed text
// layout with CR LF line ends.
//
//   int LOGO_SIZE = 3 ;
//
//   unsigned char far LOGO[3]={
//    10, 193, 255};
//
// Values are "%3d" cells followed by ", ", or by "};" after the last one, and
// a line break follows every 17th value, also the last.
#ifndef LISTING_C_WRITER_H
#define LISTING_C_WRITER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A line breaks after the value written while the column equals this, so a
// full line holds 17 values.
constexpr int LINE_LIMIT = 16;
constexpr std::size_t VALUES_PER_LINE = LINE_LIMIT + 1;
constexpr std::size_t CELL_WIDTH = 5;  // "%3d" and its ", "

// The formatter stores whole 8-byte words, so a text buffer needs this much
// room past the text itself.
constexpr std::size_t FORMAT_SLACK = 8;

// The most text, slack included, that format_values writes for n values.
constexpr std::size_t listing_text_bound(std::size_t n) {
  return n * CELL_WIDTH + (n + LINE_LIMIT) / VALUES_PER_LINE * 2 + FORMAT_SLACK;
}

// The C name for the file part of a base name (the driver cuts off the
// directory): every byte outside [A-Za-z0-9_] turned into '_', and '_' in
// front when it would start with a digit or be empty.
std::string c_identifier(std::string_view file_part);

// The three declaration lines. With no data the listing is nothing but its
// closing "};", which is included then, as no value is there to carry it.
std::string format_declarations(std::string_view symbol, std::int64_t data_length);

// Where a listing stands between two blocks.
struct listing_state {
  std::int64_t values_left;  // values still to come, the next block's included
  int column = 0;            // values written since the last line break
};

// Formats n data bytes as value cells into out, which must hold
// listing_text_bound(n) bytes, and returns the length of the text. The block
// that holds the last value of the listing ends it with "};". Blocks of any
// size, one after another, give the same text as one block of them all.
std::size_t format_values(const std::uint8_t* in, std::size_t n, listing_state& state,
                          char* out);

#endif
