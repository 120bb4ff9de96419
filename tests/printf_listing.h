// The listing as one simple loop of printf calls writes it: the reference the
// fast formatter is held to by the tests and the benchmark.
#ifndef PCXARRAY_PRINTF_LISTING_H
#define PCXARRAY_PRINTF_LISTING_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline std::string printf_listing(const std::vector<std::uint8_t>& data) {
  std::string text;
  char cell[8];
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::snprintf(cell, sizeof cell, "%3d", data[i]);
    text += cell;
    text += i + 1 == data.size() ? "};" : ", ";
    if (i % 17 == 16) text += "\r\n";
  }
  return text;
}

#endif
