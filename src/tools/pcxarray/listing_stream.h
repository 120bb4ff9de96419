// The listing streamed from the picture's descriptor to the output's, in
// fixed blocks, so memory does not grow with the picture.
#ifndef PCXARRAY_LISTING_STREAM_H
#define PCXARRAY_LISTING_STREAM_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "c_writer.h"

// write_c_array reads the picture in blocks of this many bytes: big enough
// that a 64 MiB picture takes about a thousand writes, small enough that the
// text of one block stays in the L2 cache.
constexpr std::size_t STREAM_BLOCK_SIZE = 64 * 1024;

enum class write_failure { none, input_read, input_ended, output_write };

struct write_result {
  write_failure failure;
  int error;  // errno of the failed call; 0 for none and input_ended
};

// Writes the declarations and the listing of data_length bytes read from
// input_fd, which stands at the first data byte, to output_fd. The picture
// is streamed in fixed blocks, so memory does not grow with its size. Neither
// descriptor is closed.
write_result write_c_array(int output_fd, int input_fd, std::string_view symbol,
                           std::int64_t data_length);

#endif
