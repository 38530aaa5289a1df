// Contracted-opening method through a bridge (method 3): the flow contracts from the approach
// section into the opening with a discharge coefficient C and expands below the bridge with
// the loss that follows from C.
//
//   co_run     what the method needs beyond the bridge's four sections (the exit section below
//              section 4 with its water surface, the approach records with their step data)
//              and what it hands back (approach water surfaces, C, energies, step results)
//   b_d_co     the method's driver: the approach water surfaces by plain standard steps from
//              the current answer, then, unless the set-up ruled the method out, the method
//   b_d_c_ss   the plain standard steps from section 1 to the approach records
//   b_co       the method: start, fixed point, answer
//   b_co_he    C and the expansion loss of one trial
//   b_co_l     effective flow length between the two approach records
//   b_co_l_b   the 21 stations of equal conveyance strips of a record
//
// The fixed point runs over six water surfaces (approach record 1, approach record 2,
// sections 1-4); a trial steps from the exit section to section 4 with the expansion loss and
// the opening's velocity coefficients 1/C^2 and 1/C, up through sections 3, 2 and 1, then to
// the approach records with the effective flow length. The second approach record exists only
// with guide banks; otherwise section 1 stands for it.
// Trace (the run's trace unit, by its trace level; layouts chosen here, the texts in quotes
// the method's own): above level 2 the line "BRIDGE DRIVER CONTRACTED OPENING" when b_d_co
// starts, " HE = " with the expansion loss of each trial (F10.4) and, after the fixed point,
// b_d_log's table of the answer (a blank line, its heading, then sections 4 to 1 and the
// approach section, each with its river station, the name "CONTRACTED", the water surface
// and energy of the last trial, the total flow and a weir flow of 0); above level 1 after
// each trial's convergence test the two sets of six water surfaces (approach records 1 and
// 2, sections 1 to 4): before the first trial co_trial_heading(), then the trial count (I5),
// " CALC  " and the computed values, and 5 blanks, " TRIAL " and the trial values (F10.2).
// Units ft, cfs.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "structures/bridge_contracted_coef.h"
#include "structures/bridge_contracted_flow.h"
#include "structures/bridge_records.h"

namespace wep {

struct co_run {
    // Supplied by the structure set-up.
    xs_i* exit = nullptr;             // cross section next below section 4
    float ws_exit = undefined;        // its water surface of the current profile (ft)
    std::array<xs_i*, 2> app{};       // approach records 1 (upstream) and 2 (guide banks only)
    std::array<node, 2> app_nd{};     // their nodes: reach lengths of the steps into them
    std::array<ss_i, 2> app_step{};   // their standard-step input
    // Work and results.
    std::array<std::unique_ptr<xs_o>, 2> app_o;  // the approach records' results
    std::array<crit_o, 2> app_co{};              // their critical depths
    std::array<float, 2> ws_app{undefined, undefined};     // approach WS by plain standard steps
    std::array<float, 2> ws_app_co{undefined, undefined};  // approach WS by the method
    float cd_f = undefined;           // C of the answer
    float eg_us_m3 = undefined;       // energy of section 1 by the method (ft)
    float eg_ds_m3 = undefined;       // energy of section 4 by the method (ft)
    float he = 0.0f;                  // expansion loss of the last trial (ft)
    std::array<ss_o, 6> ss{};         // step results: approach 1, approach 2, sections 1-4
    std::array<flag_set, 2> flags_app{};  // flags of the steps into the approach records
    std::array<ss_o, 2> ss_plain{};       // the plain standard steps into the approach records
    std::array<flag_set, 2> flags_plain{};// and their flags (kept when the method runs after them)
    co_in ci{};                       // the method's copy of the bridge's contracted-opening input
    co_calc c{};                      // ratios and C of the last trial
    int n_trials = 0;                 // trials of the last fixed point
    bool is_cd_bad = false;           // a trial found no usable C (the answer is then not valid)
    co_run();
};

void b_d_co(br_run& r, ws_sec& ws, co_run& cr);
void b_d_c_ss(br_run& r, co_run& cr);
void b_co(br_run& r, ws_sec& ws, co_run& cr);
float b_co_he(br_run& r, co_run& cr, const hyd_pr& exit_known, const std::array<float, 6>& trial);
float b_co_l(br_run& r, co_run& cr);
std::array<float, 21> b_co_l_b(xs_i& xs, const xs_o& at, float sta_mid, xs_o& scratch, bool is_own_mid);

// Heading of the trace of a trial's two sets of water surfaces.
std::string co_trial_heading();

}  // namespace wep
