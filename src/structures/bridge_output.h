// Places and values of a bridge node's records in the steady results file:
//
//   b_out_sin_pos   record and neighbour record of section i of a node with one opening, and
//                   its flow-distribution record
//   b_out_mul_pos   the same for a bridge opening of a node with several openings, from the
//                   opening's position P
//   b_out_sin_order the sections a node with one opening writes, in order
//   b_op_prs_split  flows and velocities of the subsections of a face section in pressure
//                   flow with flow over the road: opening flow plus the weir flow over each
//                   subsection
//
// Layout (record numbers before the profile offset; a section record takes 12 records, a
// flow-distribution record of a bridge section 21). One opening, bridge node at N: bridge
// record N, section 2 at N + 4, section 3 at N + 16, their flow distributions at N + 28 and
// N + 49; sections 1 and 4 at the first record of their own nodes, flow distribution 12
// records later. Several openings, opening at P: bridge record P, sections 1-4 at P + 4, 16,
// 28, 40, flow distributions of sections 2 and 3 at P + 52 and P + 73.
// Units: ft, ft2, cfs, ft/s.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "state/node.h"

namespace wep {

struct b_out_pos {
    int32_t rec = 0;     // where the section record goes
    int32_t rec_nb = 0;  // its neighbour record
    int32_t rec_fd = 0;  // where its flow-distribution record goes
};

// nd: the bridge's three nodes (section 1, the bridge, section 4); base: the profile offset.
b_out_pos b_out_sin_pos(int sec, const std::array<node, 3>& nd, int32_t base);
// p: the opening's position (its bridge record); sections 1 and 4 have no flow distribution
// there (rec_fd 0), and no section has a neighbour record (rec_nb 0).
b_out_pos b_out_mul_pos(int sec, int32_t p, int32_t base);

// Sections written by a node with one opening: subcritical from 3 down to 1, supercritical
// from 2 to 4; the known outer section is added when the answer asks for it (subcritical: section 4 first when the final
// method is the contracted opening or the downstream water surface lies below critical;
// supercritical: section 1 first when the upstream water surface lies above critical).
std::vector<int> b_out_sin_order(bool is_sub, int method_f, bool is_ds_below_crit, bool is_us_above_crit);

// Subsection values (left overbank, channel, right overbank) of a face section in pressure
// flow with flow over the road. area: of the whole section; q_open: the opening's flow through
// each subsection; q_weir: the weir flow over each; undefined entries count 0, and a subsection
// with neither keeps undefined flow and velocity. Returns the total velocity q_total / area.
struct b_prs_sub {
    std::array<float, 3> q{};
    std::array<float, 3> v{};
    float v_total = 0.0f;
};
b_prs_sub b_op_prs_split(const std::array<float, 3>& area, const std::array<float, 3>& q_open,
                         const std::array<float, 3>& q_weir, float q_total);

}  // namespace wep
