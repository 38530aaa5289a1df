// Equal-energy tables of the openings of a structure that share one upstream energy (the
// culvert groups or barrel types of a crossing, the openings of a multiple-opening node), and
// the trial statistics of a split of a flow among them.
//
//   eq_table   at most 20 (flow, energy) points sorted by flow, point 1 the start point
//              (flow 0 at the opening's lowest flowing elevation)
//   eq_start   starts a table at its start point
//   i_eq_add   adds one point, removing the stored points it contradicts, so that energies
//              rise with flows
//   i_eq_put   adds every opening's computed (flow, energy) point to its table
//   i_eq_get   the flow of one table at an energy, with the table energies around it
//   i_get_q    the flows of all openings at one common energy
//   i_new_q    the energy at which the openings together carry a total flow, and the flows
//              there corrected to that total
//   i_diff     spread, weighted and plain mean of the energies of a trial, completeness, and
//              the best trial so far
//
// The tables belong to the caller and live over the trials of one computation; no routine
// keeps state of its own. Openings are indexed 0..n-1 in the parallel arrays; table slots
// 1..20. Energies ft, flows cfs. Undefined flows and energies are 3.4e38 (defined: below
// 3.0e38); an undefined flow leaves an opening out of the split, an undefined energy marks
// an opening that was not computed.
#pragma once

#include <array>

#include "core/fixed_array.h"
#include "core/markers.h"

namespace wep {

inline constexpr int eq_points = 20;
inline constexpr int eq_openings = 10;

struct eq_table {
    Fixed1<float, eq_points> q;   // flows of points 1..n, ascending (cfs)
    Fixed1<float, eq_points> eg;  // energies of points 1..n, ascending (ft)
    float eg_start = 0.0f;        // energy below which the opening carries no flow (ft)
    int n = 0;                    // points in use, 0..20
    int last = 0;                 // slot of the last add or read; reads start there
};

using eq_values = std::array<float, eq_openings>;
using eq_switches = std::array<bool, eq_openings>;
using eq_tables = std::array<eq_table, eq_openings>;

// Start energy and point 1 at el, flow 0, one point (the last index is kept).
void eq_start(eq_table& t, float el);

void i_eq_add(eq_table& t, float q, float eg);
// Adds (q[i], eg[i]) to table i for every opening i < n whose energy is defined.
void i_eq_put(eq_tables& t, int n, const eq_values& q, const eq_values& eg);

// Flow of a table at energy e and the nearest table energies above (undefined when none)
// and below that bracket it. Moves the table's last index.
struct eq_read {
    float q = 0.0f;
    float eg_above = undefined;
    float eg_below = 0.0f;
};
eq_read i_eq_get(eq_table& t, float e);

// Flows of all openings at the common energy e (flows of openings that do not flow at e and
// have a defined flow become 0). ic: the opening with the largest flow (left as given when
// no opening has a positive flow).
struct eq_common {
    float q_total = 0.0f;
    float eg_above = undefined;   // next table energy (or start energy) above e
    float eg_below = -undefined;  // next table energy below e
    int n_flow = 0;               // openings flowing at e
};
eq_common i_get_q(eq_tables& t, int n, float e, eq_values& q, int& ic, const eq_switches& blocked);

// eg: in, the start energy; out, the energy found. q: in, defined entries take part; out,
// their flows corrected to add up to q_total. ntrl: the caller's trial number.
void i_new_q(eq_tables& t, int n, int ntrl, float& eg, float q_total, eq_values& q, const eq_switches& blocked);

struct eq_stats {
    float spread = 0.0f;     // highest - lowest energy
    float weighted = 0.0f;   // flow-weighted mean energy
    float mean = 0.0f;       // plain mean energy
    float highest = 0.0f, lowest = 0.0f;
    bool is_valid = false;   // complete: no opening that should flow at the highest energy lacks one
};
// best_q, best_eg, best_spread: the best trial so far, replaced by this one when it is
// complete and its spread is smaller.
eq_stats i_diff(const eq_values& eg, const eq_values& q, const eq_values& el_low, int n, eq_values& best_q,
                eq_values& best_eg, float& best_spread, const eq_switches& blocked);

}  // namespace wep
