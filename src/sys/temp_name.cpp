/*
 * Writes a seed as the base-36 tail of a file name, and makes such a seed by hashing clock time,
 * process id and attempt number.
 */
#include "temp_name.h"

#include <chrono>
#include <cstring>

namespace platform {

void make_temp_name(char* name, const char* prefix, unsigned long long seed) {
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  const std::size_t prefix_length = std::strlen(prefix);
  std::memcpy(name, prefix, prefix_length);
  char* p = name + prefix_length;
  for (std::size_t i = 0; i < TEMP_LETTERS; ++i) {
    // The array's size counts its NUL, so one less gives 36. The lowest digit comes first: seed 37
    // gives "bbaaaa".
    p[i] = alphabet[seed % (sizeof alphabet - 1)];
    seed /= sizeof alphabet - 1;
  }
  p[TEMP_LETTERS] = '\0';
}

unsigned long long temp_seed(unsigned long long process_id, unsigned attempt) {
  const auto since_epoch = std::chrono::steady_clock::now().time_since_epoch() +
                           std::chrono::system_clock::now().time_since_epoch();
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch);
  // The shift keeps the process id out of the low 20 bits, where the attempt number changes x.
  unsigned long long x = static_cast<unsigned long long>(nanoseconds.count()) ^ process_id << 20 ^
                         attempt;
  // splitmix64's finaliser.
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

}  // namespace platform
