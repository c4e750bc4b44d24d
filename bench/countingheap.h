#pragma once
// A benchmark program that includes this (in its one source file) counts every allocation of the process,
// C and C++ and the libraries' own, by putting glibc's functions under ours: g_inUse is the heap in use
// now and g_peak its highest level since the benchmark last set it. Not under AddressSanitizer, which
// has its own allocator; there NM_COUNT_HEAP stays undefined. timed() runs one timed iteration and keeps
// its time and its heap peak in a Measure.

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <malloc.h>

#if !defined(__SANITIZE_ADDRESS__)
#define NM_COUNT_HEAP 1
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

namespace {
std::atomic<long long> g_inUse{0};
std::atomic<long long> g_peak{0};

void counted(void* p) {
    if (!p)
        return;
    const long long now = g_inUse.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                          static_cast<long long>(malloc_usable_size(p));
    long long peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}
void uncounted(void* p) {
    if (p)
        g_inUse.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}
} // namespace

extern "C" {
void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    counted(p);
    return p;
}
void* calloc(size_t n, size_t size) {
    void* p = __libc_calloc(n, size);
    counted(p);
    return p;
}
void* realloc(void* old, size_t n) {
    uncounted(old);
    void* p = __libc_realloc(old, n);
    counted(p ? p : (n ? old : nullptr));
    return p;
}
void free(void* p) {
    uncounted(p);
    __libc_free(p);
}
void* memalign(size_t align, size_t n) {
    void* p = __libc_memalign(align, n);
    counted(p);
    return p;
}
void* aligned_alloc(size_t align, size_t n) {
    return memalign(align, n);
}
int posix_memalign(void** out, size_t align, size_t n) {
    void* p = memalign(align, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(size_t n) {
    return memalign(4096, n);
}
void* pvalloc(size_t n) {
    return memalign(4096, (n + 4095) & ~size_t(4095));
}
}
#endif

// What the runs of one benchmark took: the heap's highest level above where each run began (where
// NM_COUNT_HEAP counts it), and their total time.
struct Measure {
    long long heapPeak = 0;
    double seconds = 0;
    int runs = 0;
};

template <typename Body> void timed(benchmark::State& state, Measure& m, Body&& body) {
#ifdef NM_COUNT_HEAP
    const long long before = g_inUse.load();
    g_peak.store(before);
#endif
    const auto t0 = std::chrono::steady_clock::now();
    body();
    const auto t1 = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(s);
    m.seconds += s;
    ++m.runs;
#ifdef NM_COUNT_HEAP
    m.heapPeak = std::max(m.heapPeak, g_peak.load() - before);
#endif
}
