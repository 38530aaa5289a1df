// Memory hints for data read over and over; see large_pages.h.
#include "core/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace wep {

namespace {
constexpr std::uintptr_t large_page = std::uintptr_t{1} << 21;  // 2 MB
#ifndef MADV_COLLAPSE
constexpr int madv_collapse = 25;  // gather the present pages of a range into large pages (Linux 6.1)
#else
constexpr int madv_collapse = MADV_COLLAPSE;
#endif
}  // namespace

std::size_t large_pages(const void* lo, const void* hi) {
#ifdef MADV_HUGEPAGE
    const auto a = reinterpret_cast<std::uintptr_t>(lo), b = reinterpret_cast<std::uintptr_t>(hi);
    const std::uintptr_t first = (a + large_page - 1) & ~(large_page - 1);
    const std::uintptr_t last = b & ~(large_page - 1);
    if (lo == nullptr || !(last > first)) return 0;
    void* const p = reinterpret_cast<void*>(first);
    const std::size_t n = last - first;
    if (madvise(p, n, MADV_HUGEPAGE) != 0) return 0;
    // the pages present now are gathered at once (a failure leaves them as they are: the
    // advice still holds for pages faulted in later)
    (void)madvise(p, n, madv_collapse);
    return n;
#else
    (void)lo;
    (void)hi;
    return 0;
#endif
}

}  // namespace wep
