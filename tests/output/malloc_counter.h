// Counter of the calls of malloc, calloc and realloc of a test program (the engine and
// the libraries it calls, HDF5 among them), for tests that require a code path to leave
// the heap alone once it is set up, below operator new too.
//
//   test::malloc_counter::during(f)   the calls of malloc, calloc and realloc made by f()
//
// The replacements pass every call on to the C library's own functions. Include in
// exactly one source file of a test program; another that counts too defines
// WEP_MALLOC_COUNTER_COUNT_ONLY before the include (and undefines it after).
#ifndef WEP_TEST_MALLOC_COUNTER_H
#define WEP_TEST_MALLOC_COUNTER_H

#include <atomic>
#include <cstddef>

namespace wep::test::malloc_counter {
inline std::atomic<long> count{0};
inline std::atomic<bool> on{false};

template <class F>
long during(F&& f) {
    count = 0;
    on = true;
    f();
    on = false;
    return count.load();
}
}  // namespace wep::test::malloc_counter
#endif  // WEP_TEST_MALLOC_COUNTER_H

#if !defined(WEP_MALLOC_COUNTER_COUNT_ONLY) && !defined(WEP_TEST_MALLOC_COUNTER_REPLACED)
#define WEP_TEST_MALLOC_COUNTER_REPLACED
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);

inline void wep_test_malloc_counted() {
    namespace mc = wep::test::malloc_counter;
    if (mc::on.load(std::memory_order_relaxed)) mc::count.fetch_add(1, std::memory_order_relaxed);
}
void* malloc(std::size_t n) {
    wep_test_malloc_counted();
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t s) {
    wep_test_malloc_counted();
    return __libc_calloc(n, s);
}
void* realloc(void* p, std::size_t n) {
    wep_test_malloc_counted();
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
}
#endif  // the replacements
