#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang's libFuzzer (and AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz, and runs each for a short fixed time from its seed
# corpus. A crash, a sanitizer report or a broken property stops the run with a non-zero status and
# leaves the input that did it in build-fuzz/ (fuzz-<target>-crash-...).
#   NUTRIMAP_FUZZ_SECONDS  seconds per target (25 by default)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
seconds=${NUTRIMAP_FUZZ_SECONDS:-25}
bash "$src/scripts/install-deps.sh" --fuzz
build="$src/build-fuzz"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DNUTRIMAP_FUZZ=ON -DNUTRIMAP_TESTS=OFF -DNUTRIMAP_BENCH=OFF
cmake --build "$build" --target fuzz_filter fuzz_settings fuzz_recipejson

export ASAN_OPTIONS=abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Inputs the fuzzer finds go to scratch copies of the corpus, never into the repository.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for target in filter settings recipejson; do
  mkdir "$scratch/$target"
  cp "$src/tests/fuzz/corpus/$target"/* "$scratch/$target"/
  log="$build/fuzz-$target.log"
  echo "fuzz_$target: $seconds s"
  if ! "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -timeout=20 \
      -dict="$src/tests/fuzz/$target.dict" -artifact_prefix="$build/fuzz-$target-" -print_final_stats=1 \
      "$scratch/$target" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz_$target failed: the whole log is $log, the input that did it is in $build/"
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' "$log" || tail -n 3 "$log"
done
