#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them; pass Google Benchmark flags through. A benchmark that
# reports an error fails the run. NUTRIMAP_BENCH_TINY=1 runs them on tiny data sets (see bench/benchsize.h);
# NUTRIMAP_BENCH_MILLION=1 adds the food list's runs at 1 000 000 foods.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
bash "$src/scripts/install-deps.sh"
cd "$src"
cmake --preset bench
cmake --build --preset bench
log=$(mktemp)
trap 'rm -f "$log"' EXIT
failed=()
for b in "$src"/build-bench/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  "$b" "$@" | tee "$log"
  if grep -q 'ERROR OCCURRED' "$log"; then
    failed+=("$(basename "$b")")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "benchmarks that reported an error: ${failed[*]}" >&2
  exit 1
fi
