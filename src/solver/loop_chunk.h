// The chunk of the static parallel loops over cells and faces whose work differs from one
// element to the next (wet or dry, inside or outside a partial grid): chunks of this many
// consecutive elements are dealt round the team in turn, so that a wet region, which lies
// together in mesh order, is shared by every thread rather than falling to the first
// few. Each element is still computed by one thread alone, so results depend neither on
// the thread count nor on the chunk.
#pragma once

namespace wep::gridops {

inline constexpr int element_chunk = 2048;

}  // namespace wep::gridops
