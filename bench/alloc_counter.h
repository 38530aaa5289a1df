// Allocation counting for the whole-run benchmarks: replacements of malloc, calloc,
// realloc and operator new that count every call of the process (the program, the engine,
// the libraries), and an optional record of the call stacks of operator new while
// `tracing` is set (of malloc, calloc and realloc too while `tracing_malloc` is also set).
// Include in exactly one source file of a benchmark executable.
#pragma once

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <vector>

namespace {
std::atomic<long> n_new{0};     // calls of operator new
std::atomic<long> n_malloc{0};  // calls of malloc, calloc and realloc (operator new included)

// Allocations of steps first .. last-1 from the counts at the start of each step (entry k:
// the count when step k began; entry last must exist).
struct step_allocs {
    double new_per_step = 0.0, malloc_per_step = 0.0;
    long steps_alloc = 0;  // steps that called operator new
    long max_new = 0;      // most calls of operator new in one step
};
inline step_allocs step_allocs_between(const std::vector<long>& new_at, const std::vector<long>& malloc_at,
                                       long first, long last) {
    step_allocs a;
    long new_total = 0, malloc_total = 0;
    for (long k = first; k < last; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const long dn = new_at[i + 1] - new_at[i];
        new_total += dn;
        malloc_total += malloc_at[i + 1] - malloc_at[i];
        if (dn > 0) ++a.steps_alloc;
        a.max_new = std::max(a.max_new, dn);
    }
    const double counted = static_cast<double>(std::max<long>(1, last - first));
    a.new_per_step = static_cast<double>(new_total) / counted;
    a.malloc_per_step = static_cast<double>(malloc_total) / counted;
    return a;
}

// Where the allocations of one step come from (WEP_BENCH_TRACE_STEP=n): the call stacks
// of operator new during step n, as offsets in this executable for addr2line.
constexpr int trace_depth = 12, trace_max = 20000;
bool tracing = false;
bool tracing_malloc = false;  // record the stacks of malloc, calloc and realloc as well
int n_traced = 0;
void* traced[trace_max][trace_depth];
// Not inlined, so that the first two return addresses of a stack are always this function
// and operator new, which write_new_traces leaves out (the allocating call comes next).
__attribute__((noinline)) void trace_new() {
    static thread_local bool inside = false;
    if (!tracing || inside || n_traced >= trace_max) return;
    inside = true;
    void** slot = traced[n_traced++];
    const int got = backtrace(slot, trace_depth);
    for (int k = got; k < trace_depth; ++k) slot[k] = nullptr;
    inside = false;
}

// Writes the recorded call stacks, one line per distinct stack with its count, as offsets
// of the return addresses in this executable (feed to addr2line -f -C -e), to
// WEP_BENCH_TRACE_OUT or /tmp/wep_bench_alloc_trace.txt. Nothing when none was recorded.
void write_new_traces() {
    if (n_traced == 0) return;
    const uintptr_t base = _r_debug.r_map ? _r_debug.r_map->l_addr : 0;
    std::map<std::vector<uintptr_t>, int> stacks;
    for (int k = 0; k < n_traced; ++k) {
        std::vector<uintptr_t> st;
        for (int d = 2; d < trace_depth && traced[k][d]; ++d) st.push_back(reinterpret_cast<uintptr_t>(traced[k][d]) - base);
        ++stacks[st];
    }
    const char* tp = std::getenv("WEP_BENCH_TRACE_OUT");
    std::FILE* tf = std::fopen(tp ? tp : "/tmp/wep_bench_alloc_trace.txt", "w");
    if (tf == nullptr) return;
    for (const auto& [st, count] : stacks) {
        std::fprintf(tf, "%d", count);
        for (uintptr_t a : st) {
            // a frame in a shared library: its symbol as "[library:symbol]" (addr2line
            // cannot place it in this executable)
            Dl_info info{};
            if (dladdr(reinterpret_cast<void*>(a + base - 1), &info) != 0 && info.dli_fname != nullptr &&
                info.dli_fbase != reinterpret_cast<void*>(base) && std::strstr(info.dli_fname, ".so") != nullptr) {
                const char* lib = std::strrchr(info.dli_fname, '/');
                std::fprintf(tf, " [%s:%s]", lib ? lib + 1 : info.dli_fname, info.dli_sname ? info.dli_sname : "?");
            } else {
                std::fprintf(tf, " 0x%lx", static_cast<unsigned long>(a - 1));
            }
        }
        std::fprintf(tf, "\n");
    }
    std::fclose(tf);
}
}  // namespace

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
    n_malloc.fetch_add(1, std::memory_order_relaxed);
    if (tracing_malloc) trace_new();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t s) {
    n_malloc.fetch_add(1, std::memory_order_relaxed);
    if (tracing_malloc) trace_new();
    return __libc_calloc(n, s);
}
void* realloc(void* p, size_t n) {
    n_malloc.fetch_add(1, std::memory_order_relaxed);
    if (tracing_malloc) trace_new();
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
}

void* operator new(std::size_t n) {
    n_new.fetch_add(1, std::memory_order_relaxed);
    if (!tracing_malloc) trace_new();  // else the malloc below records it
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    n_new.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

