// Barrel shapes and hydraulic properties of a culvert barrel at a depth.
//
//   c_hydpar    properties of one barrel of a group at a depth above the fill, with the
//               fill and a separate bottom n (c_props: into a fresh record)
//   c_hydreal   properties of the open (unfilled) barrel with the barrel's own n
//   c_circ_p    circular (code 1) and semi-circular (code 6)
//   c_box_p     box (code 2)
//   c_elip_p    elliptical (code 4) and semi-elliptical (code 5)
//   c_pipe_p    pipe arch (code 3), from its size table and partial-depth curves
//   c_arcl_p    low-profile arch (code 7)
//   c_arch_p    arch (code 8)
//   c_table     user property table (code 9)
//
// Module data read: mod_data::clvrt_tab_a, mann_coef, gravity, grav_2. An arch-family
// barrel whose size lies outside its size table stops the run through the failure path.
// Units: ft, ft2, cfs.
#pragma once

#include "state/bridge_culvert_weir.h"
#include "structures/culvert_records.h"

namespace wep {

// Geometry of an open barrel at a depth.
struct c_shape_values {
    float area = 0.0f;        // ft2
    float top_width = 0.0f;   // ft
    float hyd_radius = 0.0f;  // ft
    float conveyance = 0.0f;  // cfs, with the barrel's n
    float y_prime = 0.0f;     // height of the centroid of the flow area above the bottom (ft)
};

void c_hydpar(float depth, float q, const clvrt_i& g, c_prop& prop);
// c_hydpar into a fresh record.
inline c_prop c_props(float depth, float q, const clvrt_i& g) {
    c_prop p{};
    c_hydpar(depth, q, g, p);
    return p;
}
// ybar: depth of the centroid below the water surface.
void c_hydreal(float depth, float q, const clvrt_i& g, c_prop& prop, float& ybar);

c_shape_values c_circ_p(bool is_semi, float depth, float rise, float n);
c_shape_values c_box_p(float depth, float rise, float span, float n);
c_shape_values c_elip_p(bool is_semi, float depth, float rise, float span, float n);
c_shape_values c_pipe_p(float depth, float rise, float n, int chart);
c_shape_values c_arcl_p(float depth, float rise, float span, float n);
c_shape_values c_arch_p(float depth, float rise, float span, float n);
c_shape_values c_table(const clvrt_tab& t, float depth, float n);

}  // namespace wep
