// Headwater search of an inline structure in the steady profile: the headwater water
// surface at the section just upstream of the structure for which the flows of all its
// openings add up to the profile flow.
//
//   wi_mx_mn   scores one trial: relative flow error, best trial, bracket narrowed
//   wi_itr1    start values (gates and culverts under water, critical headwater, gate-only
//              guess) and the bracket (tailwater floor, upward widening)
//   wi_itr2    closes the bracket with corrections shaped like the weir law (exponent 1.5)
//              and the gate law (0.6), at most two in a row, else bisection; 41 trials
//   wi_itr     the whole search
//
// The search reaches the structure and its upstream section only through iw_search_env,
// so it can be driven by any flow law. Flags set: 84 (not converged: the best trial is
// the answer, also after an upward widening that never found too much flow), 85 (the
// headwater is at critical depth).
// Units: elevations ft, flows cfs.
#pragma once

#include <functional>

#include "hydraulics/hyd_records.h"
#include "structures/inline_steady_records.h"

namespace wep {

// The upstream section computed at a water surface for the target flow.
struct iw_section_state {
    float eg = 0.0f;      // energy (NaN when it could not be computed)
    bool is_dry = false;  // no flow area at the water surface
};

// Headwater that passes a flow through the gates alone.
struct iw_gate_guess {
    float wsel = 0.0f;
    bool is_valid = false;
};

struct iw_search_env {
    // Flows of all openings for a trial headwater water surface (fills c.q_calc, the flows
    // by opening, c.wsel_us, c.eg_us and the switches of the openings that flow).
    std::function<void(float wsel)> get_q;
    // The upstream section at a water surface for the target flow.
    std::function<iw_section_state(float wsel)> upstream;
    // Weir flow plus the flow of an open piping breach at a headwater energy.
    std::function<float(float eg)> weir_pipe;
    // Headwater for a flow through the gates alone.
    std::function<iw_gate_guess(float q)> gate_headwater;
    float crest = 0.0f;            // weir crest (ft)
    float weir_low = 0.0f;         // lowest point of the weir profile
    float weir_top = 0.0f;         // highest point of the weir profile
    float us_top = 0.0f;           // highest point of the upstream section
    float crit_ws = 0.0f;          // critical water surface of the upstream section
    float crit_eg = 0.0f;          // and its energy
    float ws_tw_weir = 0.0f;       // tailwater water surface of the weir record
    // Lowest elevations of the openings (undefined: none); the search makes those of
    // openings that take no part undefined.
    float elmin_gate = undefined, elmin_clv = undefined, elmin_gate_clv = undefined, elmin_rc = undefined;
    bool is_extreme_gate_flow = false;  // the gate-only guess is not tried
    bool is_frc = false;           // the outflow is a family of rating curves
    bool is_rc_eval = false;       // the outlet rating curve is evaluated
};

struct iw_search_result {
    float wsel = 0.0f;       // last trial (the answer)
    bool done = false;       // the start values or the bracketing ended the search
    bool converged = false;
};

inline constexpr float iw_tol = 0.01f;         // width of the water-surface bracket (ft)
inline constexpr float iw_tol_ratio = 0.0001f; // relative flow error

// Scores the trial held in c (its q_calc) at wsel; is_high: the flow was too high.
bool wi_mx_mn(float wsel, iw_steady_c& c, bool& is_high);

iw_search_result wi_itr1(iw_search_env& env, iw_steady_c& c, flag_set& flags);
iw_search_result wi_itr2(const job_c& jc, iw_search_env& env, iw_steady_c& c, flag_set& flags);
iw_search_result wi_itr(const job_c& jc, iw_search_env& env, iw_steady_c& c, flag_set& flags);

}  // namespace wep
