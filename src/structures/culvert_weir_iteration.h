// Culvert and road-weir iteration: the division of a total flow between the culverts of a
// crossing and the road weir over them so that both need the same upstream energy.
//
//   c_w_itr    weir-dominance check, then bracketed runs (one group: inlet control forced,
//              outlet control forced, then unforced within the bracket of the two)
//
// Flags: crossing warnings 25, 50, 88; group warnings 93, 94.
// Energies ft, flows cfs.
#pragma once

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

// The road weir's tailwater is x.eg_ds, x.ws_ds; the iteration's tolerances come from the
// first group (el_tol, q_tol_ratio, n_iter_max). out: the last weir evaluation.
c_w_result c_w_itr(const c_w_input& in, const c_split_control& ctl, cuv_c& x, c_groups& gr, const c_crest& road,
                   const weir_i& w, c_weir_o& out, c_flag& flags);

}  // namespace wep
