// Computation record of a structure node with openings (bridges, culvert groups and
// conveyance openings side by side, at most 7): the split of the node's flow, the
// openings' energies and stagnation stations, and the switches of the common-energy search.
//
// Openings are indexed 0..n_open-1 in station order, left to right. Stations and elevations
// ft, flows cfs. Undefined values are 3.4e38 (defined: below 3.0e38).
#pragma once

#include <array>

#include "core/markers.h"
#include "structures/equal_energy_tables.h"

namespace wep {

inline constexpr int ib_openings_max = 7;

// Kinds of opening.
inline constexpr int open_conveyance = 1, open_culvert = 2, open_bridge = 3;

// Stagnation or limit stations of one opening on the two faces.
struct open_stations {
    float us_l = -undefined, us_r = undefined;  // upstream face, left and right (ft)
    float ds_l = -undefined, ds_r = undefined;  // downstream face, left and right (ft)
};

struct ib_c {
    int n_open = 0;                                  // openings of the node
    std::array<int, ib_openings_max> type{};         // 1 conveyance, 2 culvert group, 3 bridge
    std::array<open_stations, ib_openings_max> lim;  // limit stations X, Y (upstream), Z, W (downstream)
    std::array<open_stations, ib_openings_max> st;   // stagnation stations of the current split
    eq_values q{};         // flow of each opening (cfs; undefined: left out of the split)
    eq_values eg{};        // computed upstream energy of each opening (ft; undefined: not computed)
    eq_values el_low{};    // lowest flowing elevation of each opening (ft)
    eq_switches is_flow{};     // the opening carries flow in the current split
    eq_switches is_blocked{};  // the opening takes no part in the split
    float q_total = 0.0f;     // total flow of the node (cfs)
    float eg_assumed = 0.0f;  // assumed common energy (ft)
    float eg_ds = 0.0f;       // known downstream energy (ft)
    float ws_ds = 0.0f;       // known downstream water surface (ft)
    float eg_tol = 0.0f;      // energy tolerance of the profile (ft)
    float eg_upper = 3.0e38f; // upper bound of the common energy (ft)
    float eg_lower = 0.0f;    // lower bound of the common energy (ft)
    int iter_max = 20;        // iteration limit of the profile's standard steps
    int cur_open = 0;         // opening being computed (0-based)
    bool is_st_frozen = true;    // the stagnation points stay where they are
    bool is_st_fixed = true;     // every opening's right limits equal its neighbour's left ones
    bool is_ds_limited = false;  // a downstream stagnation point had to be moved to a limit
    bool is_separate = false;    // every opening is computed once, without balancing
};

}  // namespace wep
