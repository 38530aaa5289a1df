// The critical-depth result of a section and its reset, kept with the model state because
// the section loader of the standard step (ge_xs_ss) clears it for every section it
// loads; the critical-depth search of the hydraulics fills it.
//
//   crit_o        critical-depth result
//   u_crit_o      reset of the fields of a new search (undefined water surfaces, no
//                 candidates, every switch off)
//
// Water surfaces and energies ft. undefined (3.4e38) marks a value that is not computed.
#pragma once

#include <cstdint>

#include "core/fixed_array.h"

namespace wep {

inline constexpr int crit_cand_max = 11;

// Critical-depth result.
struct crit_o {
    float wsel = 0.0f;       // critical water surface (ft)
    float eg = 0.0f;         // energy at it (ft)
    float wsel_lo = 0.0f;    // lower bracket of the last search
    float eg_lo = 0.0f;
    float wsel_emin = 0.0f;  // water surface of the least energy sampled
    float emin = 0.0f;       // least energy sampled
    float depth = 0.0f;      // critical depth (ft)
    Fixed1<float, crit_cand_max> wsel_cand;  // candidate critical water surfaces
    Fixed1<float, crit_cand_max> eg_cand;    // their energies
    float wsel_last = 0.0f;  // water surface of the previous solution (warm start)
    float q_last = 0.0f;     // flow of the previous solution
    float el_lim_max = 0.0f; // upper limit of the search
    float el_lim_min = 0.0f; // lower limit of the search
    int32_t i_xs_last = 0;   // section of the previous solution
    int32_t n_cand = 0;      // candidates found
    bool is_crit = false;    // a critical water surface was found
    Fixed1<bool, crit_cand_max> is_cand_brk;  // candidate lies at a break
    bool is_ws_start = false;
    bool is_el_lim = false;  // the answer lies at a search limit
    bool is_single = false;
    bool is_conv = false;    // the search converged
    bool is_multi = false;   // several minima
    bool is_par = false;     // found by the parabolic method
    bool is_nan = false;     // the flow or a ground elevation was not a finite number: no
                             // search, wsel, eg and depth are NaN, the warm start is kept
};

void u_crit_o(crit_o& c);

}  // namespace wep
