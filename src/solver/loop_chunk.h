// The chunk of the parallel loops over cells and faces whose work differs from one
// element to the next (wet or dry, inside or outside a partial grid): chunks of this many
// consecutive elements are dealt round the team in turn, so that a wet region, which lies
// together in mesh order, is shared by every thread rather than falling to the first
// few. Each element is still computed by one thread alone, so results depend neither on
// the thread count nor on the chunk.
//
// element_chunk_for(n): the chunk of a loop over n elements: element_chunk, smaller for a
// loop that would give the team fewer than four chunks a thread (a small partial grid),
// not below min_element_chunk.
//
// The loops of a 2D step take their chunks as the threads come free instead
// (schedule(dynamic, taken_chunk_for(n))): a thread that shares its core with another
// process takes fewer, rather than holding the loop's end. taken_chunk_for(n) gives about
// eight chunks a thread, so that what is left when the others finish is small, between
// min_taken_chunk and element_chunk elements (a smaller chunk costs more in the taking
// than it saves on the short loops of a small partial grid). A loop taken this way writes
// nothing that a later loop of the same region reads before a barrier.
#pragma once

#include <omp.h>

#include <algorithm>

namespace wep::gridops {

inline constexpr int element_chunk = 2048;
inline constexpr int min_element_chunk = 128;

inline int element_chunk_for(long n) {
    const long per = n / (4L * std::max(omp_get_max_threads(), 1));
    return static_cast<int>(std::clamp<long>(per, min_element_chunk, element_chunk));
}

inline constexpr int min_taken_chunk = 256;

inline int taken_chunk_for(long n) {
    const long per = n / (8L * std::max(omp_get_max_threads(), 1));
    return static_cast<int>(std::clamp<long>(per, min_taken_chunk, element_chunk));
}

}  // namespace wep::gridops
