// Memory hints for data read over and over in an order the processor cannot foresee.
//
//   large_pages(lo, hi)   asks the system to back the memory [lo, hi) with large pages
//
// The property tables of a network's sections are allocated one after another, a few
// kilobytes each, and an iteration reads two points of each: over ordinary 4 kB pages such a
// pass needs a new address translation for nearly every section, and the translations of
// thousands of pages do not stay cached. Backed by 2 MB pages the whole set takes a few.
// Only a hint: no value changes, and where the system has no large pages (or refuses) nothing
// happens. The part of [lo, hi) that covers whole aligned large pages is advised; the memory
// must belong to the process (a range of its heap).
#pragma once

#include <cstddef>

namespace wep {

// The large pages of [lo, hi) asked for: the whole aligned pages inside it are marked for
// large pages and the pages already present gathered into them. Returns the bytes advised
// (0 where the range holds no whole large page or the system refuses).
std::size_t large_pages(const void* lo, const void* hi);

}  // namespace wep
