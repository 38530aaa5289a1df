// A lateral structure in the steady profile: one evaluation per trial of the network iteration
// with the trial's water surfaces, the convergence test against the flow the trial assumed, and
// the outflow trials of a structure whose outflow is taken from the reach flows.
//
//   lw_q_con_norm      the flow to assume in the next trial (trial-rule table, bracket
//                      relaxation and overrides), the segment flows scaled to it
//   lw_q_con           bracket and history of the trials, the next trial's flow, each segment
//                      limited to what the reaches can supply, the net total rebalanced
//   lw_q_old_river     the old-river diversion's flow (a share of two rivers, a given flow or
//                      the profile's value), carried by segment 2 and headwater cell 2
//   lw_q_beg           start of an evaluation: assumed flow and distribution kept, the side
//                      values of the trial turned into lines along the stationing and values at
//                      its stations, accumulators cleared; gives the highest head value
//   lw_q_converged     the convergence test of one structure (a value that is not a number
//                      does not converge)
//   lw_q_all           one evaluation of a structure in a trial: start, weir and the further
//                      components, totals, convergence, tailwater storage-area flow, result
//                      record, outflow trials, copies kept
//
// Node numbers index the reach-flow tables (node j is entry j - 1). Units: ft, cfs; flow from
// headwater to tailwater positive.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "state/node.h"
#include "state/result_generations.h"
#include "state/rules.h"
#include "structures/lateral_pack.h"
#include "structures/lateral_records.h"
#include "structures/lateral_weir.h"

namespace wep {

// The steady flow distribution the outflow trials read: per node, its profile flow, the flow at
// its section and the change of flow at its section.
struct lw_reach_flows {
    std::span<const float> node_flow;
    std::span<const float> q_nsec;
    std::span<const float> q_nsec_delta;
    float at(std::span<const float> v, int32_t node) const {
        return node >= 1 && static_cast<std::size_t>(node) <= v.size() ? v[static_cast<std::size_t>(node) - 1] : 0.0f;
    }
};

// What the outflow trials read of the run and the structure.
struct lw_trial_in {
    int32_t n_trial = 0, n_trial_max = 0;
    bool is_old_river = false;
    bool is_avg_ws = false;            // bracket midpoint on every later trial
    float q_init = 0.0f;               // usable when not 0 and below 1e38
    float flow = 0.0f;                 // flow at the structure's node
    bool is_tw_reach = false;
    bool is_gate = false;              // the structure has gate groups
    const rule_con* rule = nullptr;
    int32_t hw_node1 = 0, tw_node1 = 0;            // nodes of the first headwater / tailwater section
    std::span<const int32_t> sta_hw_node, sta_tw_node;  // node recorded at each merged station
    lw_reach_flows reach;
};

// Returns the sum of the segment flows after a unit start (t otherwise).
float lw_q_con_norm(const lw_trial_in& in, lw_calc& c, float t, float p, float q_calc);
void lw_q_con(const lw_trial_in& in, const lw_layout& l, lw_calc& c, lw_out& lo);

struct lw_old_river {
    float frac = 0.0f;                 // share of the two rivers' combined flow
    float q_given = 0.0f;              // prescribed flow when the share is not used
    std::span<const float> q_prof;     // flow per profile (post-processing)
    int32_t ns_main_us = 0, ns_recv_us = 0;  // nodes of the main and the receiving river
    bool is_share = false;
};
void lw_q_old_river(bool is_post_process, int32_t n_prof, const lw_old_river& o, const lw_reach_flows& rf,
                    lw_calc& c);

// The side values of one trial and how the structure reads them.
struct lw_sides {
    enum class kind { reach, area_2d, storage, none };
    kind hw = kind::reach, tw = kind::reach;
    std::vector<float> hw_ws, hw_eg;   // per headwater section (river headwater)
    std::vector<float> tw_ws, tw_eg;   // per tailwater section (river tailwater)
    float hw_stage = undefined;        // storage-area headwater
    float tw_stage = undefined;        // storage-area tailwater
    float tw_out = undefined;          // level of a tailwater outside the system
    bool is_tw_none = false;           // tailwater outside the system: at the lowest elevation
    bool is_ws_head = false;           // head values are water surfaces (else energies)
    bool is_hager = false;
    bool is_tw_avg = false, is_tw_dist = false;
    float tw_frac = 1.0f;              // first tailwater section's share (is_tw_avg)
    bool is_2d_internal = false, is_post_process = false;
    float elmin = undefined;           // lowest elevation of the structure
    bool is_breach = false;
    float brch_el_bot = undefined;     // bottom of the opening growing
};

// Fills lines (one per segment) and the station values; returns the highest head value.
float lw_q_beg(const lw_sides& s, const lw_layout& l, lw_calc& c, lw_out& lo, std::vector<lw_seg_lines>& lines);

// |q_total - q_assumed| <= |tol|, with every value a number.
bool lw_q_converged(float q_total, float q_assumed, float tol);

// One structure in one trial.
struct lw_steady_in {
    lw_trial_in trial;
    lw_pack_info pack;
    lw_sides sides;
    bool is_q_con = false;
    float q_tol_rel = 0.01f;
    bool is_unsteady_ic = false, is_final = false;
    int32_t n_prof = 1;
    const lw_old_river* old_river = nullptr;  // the old-river diversion (null: not one)
    float q_hw_us = 0.0f, q_hw_ds = 0.0f, q_tw_us = 0.0f, q_tw_ds = 0.0f;  // reach flows at the ends
    lw_weir_data weir;                // the crest and its coefficients (lines, sta filled here)
    weir_i* weir_rec = nullptr;       // the structure's weir record (null: no weir)
    // Further components after the weir (gates, pipe, culverts, outlets), with the highest head
    // value; null: none.
    std::function<void(float eg_max, const std::vector<lw_seg_lines>& lines)> components;
};
struct lw_steady_out {
    bool is_finished = true;   // the computed total agrees with the assumed flow
    bool warn_99 = false;      // not converged in the last trial
    float q = 0.0f;            // flow given to a tailwater storage area
};
lw_steady_out lw_q_all(const job_c& jc, const lw_steady_in& in, const lw_layout& l, lw_calc& c, lw_out& lo,
                       l_weir_qvx& r, l_weir_qvx& best);

}  // namespace wep
