// Equal-energy tables of the openings of a structure that share one upstream energy (the
// culvert groups of a crossing, the openings of a multiple-opening node), and the trial
// statistics of a split of a flow among them.
//
//   eq_table   at most 20 (flow, energy) points sorted by flow, with the lowest elevation
//              at which the opening passes flow
//   i_eq_put   adds every opening's computed (flow, energy) point to its table, keeping
//              each table a rising energy-flow relation
//   i_new_q    the energy at which the flows read from the tables add up to a total, and
//              the flows there scaled to that total
//   i_diff     spread, weighted and plain mean of the energies of a trial, validity, and the
//              best trial so far
//
// Energies ft, flows cfs. Undefined flows and energies are 3.4e38 (defined: below 3.0e38).
#pragma once

#include <array>

#include "core/markers.h"

namespace wep {

inline constexpr int eq_points = 20;
inline constexpr int eq_openings = 10;

struct eq_table {
    std::array<float, eq_points> q{};   // flows, ascending (cfs)
    std::array<float, eq_points> eg{};  // energies (ft)
    float el_low = 0.0f;                // lowest elevation at which the opening passes flow (ft)
    int n = 0;                          // points in use
};

using eq_values = std::array<float, eq_openings>;
using eq_switches = std::array<bool, eq_openings>;

void i_eq_put(std::array<eq_table, eq_openings>& t, int n, const eq_values& q, const eq_values& eg);

// eg: in, the start energy; out, the energy found. q: out, the flows (undefined ones kept).
void i_new_q(const std::array<eq_table, eq_openings>& t, int n, int ntrl, float& eg, float q_total, eq_values& q,
             const eq_switches& ignore);

struct eq_stats {
    float spread = 0.0f;     // highest - lowest energy
    float weighted = 0.0f;   // flow-weighted mean energy
    float mean = 0.0f;       // plain mean energy
    float highest = 0.0f, lowest = 0.0f;
    bool is_valid = false;   // no opening without energy lies below the highest energy
};
// best_q, best_eg, best_spread: the best trial so far, replaced by this one when it is valid
// and its spread is smaller.
eq_stats i_diff(const eq_values& eg, const eq_values& q, const eq_values& el_low, int n, eq_values& best_q,
                eq_values& best_eg, float& best_spread, const eq_switches& ignore);

// The flow of one table at an energy (0 at or below its lowest elevation; the last segment
// extended above its last point).
float eq_flow_at(const eq_table& t, float eg);

}  // namespace wep
