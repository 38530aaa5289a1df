// Stagnation points between the openings of a multiple-opening node.
//
//   place_stagnation  for the current split: a bridge or culvert group whose flowing right
//                     neighbour is a bridge or culvert group ends where the section's
//                     conveyance, counted from its start, reaches its share of the flow; a
//                     conveyance opening keeps its own limits; a single flowing opening spans
//                     as far as its dry neighbours allow
//
// The conveyance of a section counted from a station comes through section_conveyance, so
// the placement is independent of how the section's properties are held. Reads and writes
// ib_c (st, is_ds_limited). Stations ft, conveyance cfs.
#pragma once

#include <functional>

#include "structures/structure_node_records.h"

namespace wep {

struct section_conveyance {
    float k_total = 0.0f;                // total conveyance of the section (cfs)
    float sta_first = 0.0f, sta_last = 0.0f;  // first and last station (ft)
    // Station where the conveyance counted from station start toward the right reaches k.
    std::function<float(float start, float k)> station_at;
};

// us: section 1 at the assumed energy with the total flow; ds: section 4 at the known water
// surface. n_flow: flowing openings.
void place_stagnation(ib_c& c, int n_flow, const section_conveyance& us, const section_conveyance& ds);

}  // namespace wep
