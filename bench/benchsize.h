#pragma once
// NUTRIMAP_BENCH_TINY=1 runs the benchmarks on tiny data sets. CI does this to prove that the optimised
// build and every benchmark still work; the figures of such a run mean nothing.

#include <cstdlib>
#include <cstring>

namespace nm::bench {

inline bool tinyRun() {
    const char* value = std::getenv("NUTRIMAP_BENCH_TINY");
    return value && *value && std::strcmp(value, "0") != 0;
}

// The size a benchmark measures, or the tiny one on a tiny run.
template <typename N> N sized(N full, N tiny) {
    return tinyRun() ? tiny : full;
}

} // namespace nm::bench
