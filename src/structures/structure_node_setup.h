// Set-up of a structure node with openings and the checks of its bridge and culvert
// openings.
//
//   opening_tables          limit stations of the openings of a node; frees the stagnation
//                           points when neighbouring openings do not share their limits
//   transfer_encroachment   the downstream section's encroachment offsets laid around the
//                           upstream section's channel centre
//   is_blocked_conveyance, is_blocked_culvert, is_blocked_bridge
//                           an opening that encroachments leave without flow
//   upstream_known          the upstream water surface or energy a known value gives the node
//   node_step               how far the node index moves past a structure node
//   check_culvert_barrels   every barrel between the stagnation limits, else the run stops
//   check_bridge_edges      a bridge's water's edges within its neighbours' limits, else the
//                           run stops
//
// Reads and writes ib_c (structure_node_records.h). Stations and elevations ft.
#pragma once

#include <vector>

#include "structures/structure_node_records.h"

namespace wep {

// First and last station of the upstream and downstream internal sections.
struct face_extent {
    float us_first = 0.0f, us_last = 0.0f;
    float ds_first = 0.0f, ds_last = 0.0f;
};

// Limits of a single opening from the internal sections' extents; for several openings the
// given limits (c.lim) are trimmed to the sections and the stagnation points are frozen and
// fixed only when each opening's right limits equal its right neighbour's left ones.
void opening_tables(ib_c& c, const face_extent& ext);

struct encr_pair {
    float sta_l = -undefined;  // left encroachment station (-3.4e38: none)
    float sta_r = undefined;   // right encroachment station (3.4e38: none)
};
// Section 1 (first..last station, main channel chst_l..chst_r) takes the offsets of section
// 4's stations (ds) from section 4's channel centre (ds_chst_l..ds_chst_r) around its own
// centre; never inside its main channel nor beyond its ends. A side not encroached
// downstream stays undefined.
encr_pair transfer_encroachment(float first, float last, float chst_l, float chst_r, float ds_chst_l, float ds_chst_r,
                                const encr_pair& ds, bool is_l, bool is_r);

bool is_blocked_conveyance(const open_stations& lim, const encr_pair& us, const encr_pair& ds);
// Barrel centreline stations on the two faces.
struct barrel_stations {
    float us = 0.0f, ds = 0.0f;
};
bool is_blocked_culvert(const std::vector<barrel_stations>& barrels, const encr_pair& us, const encr_pair& ds);
// lid_mid_us / lid_mid_ds: mid-station of each internal section's lid; is_us / is_ds: that
// face is encroached.
bool is_blocked_bridge(float lid_mid_us, float lid_mid_ds, bool is_us, bool is_ds, const encr_pair& us,
                       const encr_pair& ds);

// The known value of a node: type 2 an energy change, 3 a water surface, 4 a water-surface
// change over the known downstream values; types 0 and 1 keep the computed answer.
struct known_upstream {
    bool is_ws = false;  // the node's upstream water surface is given
    bool is_eg = false;  // the node's upstream energy is given
    float value = 0.0f;  // that water surface or energy (ft)
};
known_upstream upstream_known(int type, float value, float eg_ds, float ws_ds);

// Node index change past a structure node of kind 2 (culvert), 3 (bridge) or 4 (multiple
// openings): one section in the profile's direction, or to the approach section of a bridge
// computed by its contracted-opening method (two nodes back, three with the extra approach
// section).
int node_step(int node_type, bool is_sub, bool is_contracted, bool is_extra_approach);

// Stagnation limits of one culvert opening (inclusive) on the two faces.
void check_culvert_barrels(const std::vector<barrel_stations>& barrels, const open_stations& lim);

// Leftmost and rightmost water's edges of a bridge opening's two internal sections against
// the previous opening's right limits (has_prev) and the next opening's left ones (has_next).
struct bridge_edges {
    float us_left = 0.0f, us_right = 0.0f, ds_left = 0.0f, ds_right = 0.0f;
};
void check_bridge_edges(const bridge_edges& e, bool has_prev, const open_stations& prev, bool has_next,
                        const open_stations& next);

}  // namespace wep
