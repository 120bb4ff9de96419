// Throughput of the pure formatter on blocks of the size the tool streams.
// Each benchmark first checks the whole text of its block against a plain
// printf listing and then checks the length of every formatted block, so a
// broken fast path shows up as an error instead of a good figure.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "c_writer.h"
#include "listing_stream.h"
#include "printf_listing.h"

namespace {

void run_formatter(benchmark::State& state, const std::vector<std::uint8_t>& data) {
  std::vector<char> out(listing_text_bound(data.size()));
  const std::string expected = printf_listing(data);

  listing_state first{static_cast<std::int64_t>(data.size())};
  const std::size_t length = format_values(data.data(), data.size(), first, out.data());
  if (std::string(out.data(), length) != expected) {
    state.SkipWithError("the formatted text differs from the printf listing");
    return;
  }

  for (auto _ : state) {
    listing_state block{static_cast<std::int64_t>(data.size())};
    const std::size_t n = format_values(data.data(), data.size(), block, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    if (n != expected.size()) {
      state.SkipWithError("a formatted block has the wrong length");
      break;
    }
  }
  const auto blocks = static_cast<std::int64_t>(state.iterations());
  state.SetBytesProcessed(blocks * static_cast<std::int64_t>(data.size()));
  state.counters["text"] = benchmark::Counter(
      static_cast<double>(blocks) * static_cast<double>(expected.size()),
      benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
}

void format_random_block(benchmark::State& state) {
  std::mt19937 rng(1);
  std::vector<std::uint8_t> data(STREAM_BLOCK_SIZE);
  for (auto& v : data) v = static_cast<std::uint8_t>(rng());
  run_formatter(state, data);
}
BENCHMARK(format_random_block);

// Run-length encoded pictures are full of repeated bytes; the formatter does
// the same work for them, and this shows it.
void format_run_of_one_value(benchmark::State& state) {
  const auto value = static_cast<std::uint8_t>(state.range(0));
  run_formatter(state, std::vector<std::uint8_t>(STREAM_BLOCK_SIZE, value));
}
BENCHMARK(format_run_of_one_value)->Arg(0)->Arg(255);

}  // namespace

BENCHMARK_MAIN();
