// Culvert and road-weir iteration: the division of a total flow between the culverts of a
// crossing and the road weir over them so that both need the same upstream energy.
//
//   c_w_itr    weir-dominance check, then bracketed runs (one group: inlet control forced,
//              outlet control forced, then unforced within the bracket of the two)
//
// Flags: crossing warnings 25, 50, 88; group warnings 93, 94.
// Trace (the run's trace unit; two levels quieter while the run's second trace level is
// positive): entry and exit lines of c_w_itr and its stages C_W_ITR0 to C_W_ITR3 from level
// 3; " FORCE INLET CONTROL", " FORCE OUTLET CONTROL", " TURN FORCING OFF" before the runs of
// a single group from level 1; from level 1 a row per bracket update (c_w_trial_heading
// above it from level 2: trial count I5, then weir and culvert energy, weir and culvert
// flow, the four bounds, total flow, downstream energy and water surface, 10 columns each,
// energies with 2 and flows with 1 decimal) and per trial of the flow iteration
// (c_w_flow_heading before its first row: culvert flow F9.1, energy F8.2, weir flow F9.1,
// their sum F9.1, its ratio to the total F9.4, then the bounds, total flow, downstream
// energy and water surface as in the update row); after each run from level 2 a blank
// line and "  EG", the weir's energy, "  Q-WEIR", its flow, "  Q-CULVERT", the rest of the
// total, "  Q/CULVERT", the first group's flow per barrel (F10.2, F10.1 each).
// Energies ft, flows cfs.
#pragma once

#include <string>

#include "structures/culvert_road_weir.h"
#include "structures/culvert_split.h"

namespace wep {

struct c_w_input {
    float q = 0.0f;            // total flow (cfs)
    float eg_split = undefined;  // energy of the flow split for the whole flow (ft)
    float el_low = 0.0f;       // larger of the low points of the two face sections (ft)
    bool is_start_given = false;
    float eg_start = 0.0f;     // start energy given by a storage-area connection (ft)
    float q_c_start = 0.0f;    // start culvert flow given with it (cfs)
};

struct c_w_result {
    float q_culv = 0.0f;     // culvert flow of the last culvert computation (cfs)
    float eg_culv = 0.0f;    // its energy (ft)
    bool is_conv = false;    // the energy or flow iteration converged
    int n_trials = 0;        // culvert and weir evaluations of the bracket updates
};

// The road weir over the road section with the tailwater of wc; the iteration's tolerances
// come from the first group (el_tol, q_tol_ratio, n_iter_max). out: the last weir evaluation.
c_w_result c_w_itr(const job_c& jc, const c_w_input& in, const c_split_control& ctl, cuv_c& x, c_groups& gr, xs_i& road,
                   weir_i& w, weir_c& wc, weir_flow_o& out, c_flag& flags);

// Headings of the trace rows.
std::string c_w_trial_heading();
std::string c_w_flow_heading();

}  // namespace wep
