// Gate openings of a lateral structure for the flows its operation rules ask for.
//
//   lw_rule_eval               what the searches need of the structure under evaluation: its
//                              gate groups, working records, lowest elevations, and the three
//                              evaluations they call (one gate group, all gate groups, totals)
//   lw_rule_eval_of            that view bound to the lateral kernels (lw_q_gate, lw_q_g, lw_q_sum)
//   lw_cell_state              the per-station and per-segment part of the computation state,
//                              saved before the searches and put back after them
//   wl_un2_rule_q_gate         one trial: a gate group set to an opening and evaluated
//   wl_un2_rule_q_desired_g    the opening of one gate group for its desired flow
//   wl_un2_rule_q_desired      the openings of all gate groups for a desired sum of their flows:
//                              groups opened in ascending order (or closed in descending order)
//                              until one can make up the difference, that one searched
//   wl_un2_rule                the rule set's desired group flows and desired total flow turned
//                              into openings, with the per-segment arrays left as they were
//
// Every search ends by handing its opening to the gate control as the desired opening
// (gate_con_desired_open_adj), which moves the group toward it at its rates over the step.
// Flows are compared in the direction of the desired flow (idir = -1 for a negative desired
// flow), so a search for flow from tailwater to headwater works like one for positive flow.
// A search has converged when |q - target| <= tol_ratio |target| (an exact hit for target 0);
// it makes at most 50 trials and keeps the opening of the last.
//
// Module data read and written: mod_un_data::gate_con_a (opening, opening_target,
// is_target_off; the records of one structure's groups lie one after another from group 1's),
// read: mod_profile::gate_num_prof_a (profile 1, the group's gate_no); the step length from the
// evaluation's step clock (lw_rule_eval::clock).
// Rule set fields read: gate_group_rule(g).is_q_gate_desired / q_gate_desired,
// is_lw_q_total_desired / lw_q_total_desired.
// Gate groups are numbered from 0 here (ig), as the lateral kernels number them.
// Units: flows cfs, openings and elevations ft.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "state/gates_breaches.h"
#include "state/rules.h"
#include "structures/lateral_gates.h"
#include "structures/lateral_records.h"

namespace wep {

struct step_clock;

struct lw_rule_eval {
    std::span<lw_gate_group> groups;  // the structure's gate groups (openings are set in .g)
    lw_calc& c;                       // computation state of the evaluation
    lw_out& lo;                       // its results (gate_o(ig).q: the group's signed flow)
    float& elmin_gate;                // lowest gate elevation of the structure record
    float& elmin;                     // lowest elevation of the structure (computation state)
    float elmin_weir;                 // lowest crest elevation (computation state)
    const step_clock& clock;          // the step: the found openings move at the rates over it
    std::function<float(int ig)> q_gate;  // group ig at its present opening; returns its flow
    std::function<void()> q_g;            // every group at its present opening
    std::function<void()> q_sum;          // the structure's totals into c.q_total
};

// The view bound to the lateral kernels of the evaluation that runs the rules. rule: the
// structure's rule set as lw_q_sum applies its limits (null: none).
lw_rule_eval lw_rule_eval_of(const lw_layout& l, lw_calc& c, lw_out& lo, const lw_opening_env& env,
                             std::span<lw_gate_group> groups, float eg_max, const rule_con* rule, float& elmin_gate,
                             float& elmin, float elmin_weir, const step_clock& clock);

// Water surfaces at the stations, the per-segment flows, areas and derivatives, the remote
// flows and the cell-limit flag. Saving into a kept record reuses its storage.
struct lw_cell_state {
    static constexpr std::size_t num_arrays = 16;
    std::array<std::vector<float>, num_arrays> a;
    float q_remote_us = 0.0f, q_remote_ds = 0.0f;
    bool is_q_limited = false;
    void save(const lw_calc& c);
    void restore(lw_calc& c) const;
};

// Sets group ig to opening `open` and returns its flow at the present water surfaces.
float wl_un2_rule_q_gate(lw_rule_eval& ev, int ig, float open);

// Opening of group ig for q_desired; con is the group's control record.
void wl_un2_rule_q_desired_g(lw_rule_eval& ev, int ig, gate_con& con, float q_desired);

// Openings of groups 0 .. num_gate-1 for a sum of their flows q_desired; con_pt is the
// control record of group 0 in mod_un_data::gate_con_a (the others follow it). Does nothing
// when those records are not all there.
void wl_un2_rule_q_desired(int32_t con_pt, int num_gate, lw_rule_eval& ev, float q_desired);

// The rule set's desired flows. saved: kept storage for the per-segment arrays (its content
// on return is the state as it entered).
void wl_un2_rule(lw_rule_eval& ev, const rule_con& rc, lw_cell_state& saved);

}  // namespace wep
