// Counter of the calls of the global allocation functions of a test program, for tests
// that require a code path to allocate nothing once it is set up.
//
//   test::alloc_counter::start()   resets the count and starts counting
//   test::alloc_counter::stop()    stops counting; returns the calls of operator new since start
//   test::alloc_counter::during(f) the calls of operator new made by f()
//
// This header replaces the global operator new and delete: include it in exactly one
// source file of a test program. Another source file of the same program that counts too
// defines WEP_ALLOC_COUNTER_COUNT_ONLY before the include (and undefines it after): it gets
// the counter alone. The two parts have guards of their own, so that in a unity batch the
// replacements still come with the include of the one file that wants them.
#ifndef WEP_TEST_ALLOC_COUNTER_H
#define WEP_TEST_ALLOC_COUNTER_H

#include <atomic>
#include <cstdlib>
#include <new>

namespace wep::test::alloc_counter {
inline std::atomic<long> count{0};
inline std::atomic<bool> on{false};

inline void start() {
    count = 0;
    on = true;
}
inline long stop() {
    on = false;
    return count.load();
}
template <class F>
long during(F&& f) {
    start();
    f();
    return stop();
}
}  // namespace wep::test::alloc_counter
#endif  // WEP_TEST_ALLOC_COUNTER_H

#if !defined(WEP_ALLOC_COUNTER_COUNT_ONLY) && !defined(WEP_TEST_ALLOC_COUNTER_REPLACED)
#define WEP_TEST_ALLOC_COUNTER_REPLACED
// The replacements below pair malloc with free; the compiler cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    namespace ac = wep::test::alloc_counter;
    if (ac::on.load(std::memory_order_relaxed)) ac::count.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif  // the replacements
