#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs every fuzz_* target for a
# bounded time, all at once; a crash, a leak or a hang in any of them fails.
#
# usage: fuzz/run_all.sh [SECONDS [BUILD_DIR]]   (default: 60 s, build-fuzz)
#
# Each target grows its own corpus in BUILD_DIR/corpus/TARGET, seeded from
# fuzz/corpus/TARGET, so a later run goes on from there. Inputs that failed
# are kept in BUILD_DIR/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${2:-build-fuzz}

cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DPCXARRAY_FUZZ=ON -DPCXARRAY_BUILD_TESTS=OFF
cmake --build "$build" --parallel 4

targets=()
for path in "$build"/fuzz/fuzz_*; do
  [[ -x $path ]] && targets+=("$(basename "$path")")
done
if [[ ${#targets[@]} -eq 0 ]]; then
  echo "no fuzz_* targets were built" >&2
  exit 1
fi

mkdir -p "$build/artifacts"
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  # A hang counts as a failure after 10 s on one input.
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$target-" \
      "$build/corpus/$target" "fuzz/corpus/$target" >"$build/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$target.log")
    echo "$target: ${runs:-?} inputs executed in ${seconds} s, no failure"
  else
    failed=1
    echo "$target: FAILED; the last lines of $build/$target.log:" >&2
    tail -n 40 "$build/$target.log" >&2
    ls "$build/artifacts" | sed "s|^|  kept: $build/artifacts/|" >&2
  fi
done
exit "$failed"
