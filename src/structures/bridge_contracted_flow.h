// Closed-form parts of the contracted-opening method through a bridge:
//
//   b_co_he2    expansion loss below the opening from the discharge coefficient
//   b_co_l_o    optimal flow length of one half of the approach flow from its widths upstream
//               and downstream
//   b_co_l_a    effective flow length between the two approach records from the 21 stations of
//               equal conveyance of each record
//   co_relax    the next trial water surfaces of the fixed point: plain substitution for the
//               first seven trials, then depths relaxed with a factor shrinking by 5% a trial
//   co_limits   the face limits of the trial water surfaces (deck of sections 2 and 3)
//   b_co_itc    convergence test, relaxation and the deck-hit count of one trial
//   b_co_it     the fixed point over the six water surfaces, one trial computed by the caller
//
// Units: ft, ft2, cfs; gravity terms through grav_2 (twice the acceleration of gravity).
#pragma once

#include <array>
#include <functional>

namespace wep {

// HE = Q^2 (2 beta_e - alpha_e - 2 beta_b A_e/A_b + alpha_b (A_e/A_b)^2) / (A_e^2 grav_2), at
// least 0; beta_b = 1/C, alpha_b = 1/C^2.
float b_co_he2(float q, float cd, float alpha_e, float beta_e, float area_e, float area_b, float grav_2);

// Optimal flow length of one half: 0 for equal widths (within 0.1%) or no upstream width; the
// width ratio is held at 1.999 from there up (the formula repeats beyond twice the width).
float b_co_l_o(float b_us, float b_ds);

// Effective flow length from the stations a (record 1) and b (record 2), l_act being the channel
// reach length between the records.
float b_co_l_a(const std::array<float, 21>& a, const std::array<float, 21>& b, float l_act);

// One relaxation step of the six trial water surfaces (approach 1, approach 2, sections 1-4):
// n is the trial just computed (1-based), f the relaxation factor (shrunk by 5% before use from
// trial 8 on), el_min the lowest ground of the section each value belongs to.
void co_relax(int n, float& f, const std::array<float, 6>& calc, std::array<float, 6>& trial,
              const std::array<float, 6>& el_min);

// Face limits of sections 2 and 3: lowest high chord and highest low chord (ft).
struct co_limits {
    std::array<float, 2> el_min_hc{};
    std::array<float, 2> el_max_lc{};
};

// State of the fixed point between trials.
struct co_iter {
    std::array<float, 6> ws_calc{};   // water surfaces of the trial just computed
    std::array<float, 6> ws_trial{};  // water surfaces the next trial starts from
    float f = 0.8f;                   // relaxation factor
    int n = 0;                        // trials computed
    int n_above = 0;                  // consecutive trials with a face at or above the deck
    bool is_converged = false;
};

// After trial it.n: converged when every computed value is within tol of its trial value; done
// when converged, at trial 20, or at the fourth trial in a row whose new trial water surface of
// section 2 or 3 reaches the deck. The trial surfaces of sections 2 and 3 are held at most at
// their lowest high chord. Returns done. log (when given) sees the computed and trial values
// after the convergence test, before they are relaxed.
using co_log = std::function<void(const co_iter&)>;
bool b_co_itc(co_iter& it, float tol, const std::array<float, 6>& el_min, const co_limits& lim,
              const co_log& log = {});

// Runs trials until b_co_itc says done; `trial` computes it.ws_calc from it.ws_trial. Returns
// whether the fixed point converged (otherwise the method's answer is not to be used).
bool b_co_it(co_iter& it, float tol, const std::array<float, 6>& el_min, const co_limits& lim,
             const std::function<void(co_iter&)>& trial, const co_log& log = {});

}  // namespace wep
