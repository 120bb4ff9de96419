// The names of the temporary files both tools write beside their output,
// the same on every system: the prefix, which names the tool, and six
// letters or digits. Pure.
#ifndef SYS_TEMP_NAME_H
#define SYS_TEMP_NAME_H

#include <cstddef>

namespace platform {

// Six characters keep the name as short as the shortest output's file part
// can be long ("X.c" and the prefix), so it fits wherever the output fits.
constexpr std::size_t TEMP_LETTERS = 6;
constexpr std::size_t MAX_TEMP_PREFIX = 20;

// Writes prefix (at most MAX_TEMP_PREFIX bytes), six lower-case letters or
// digits and a NUL into name. Lower case only, as Windows names are blind
// to case.
void make_temp_name(char* name, const char* prefix, unsigned long long seed);

// A seed that differs in each process and each try: the clock and the
// process id, mixed so that near seeds give unlike names. Creating the file
// exclusively makes a clash only a retry.
unsigned long long temp_seed(unsigned long long process_id, unsigned attempt);

}  // namespace platform

#endif
