// The standard step: the water surface at one cross section from the known section
// by balancing the energy equation, the search for several solutions between the
// section's elevation breaks and the final check of the answer.
//
//   stdstp    entry for one section (encroachment hand-over, then std_brek)
//   std_brek  given-value options, zero flow, interval search between breaks
//   std_real  the energy-balance iteration for one solution
//   zfirst    first trial water surface
//   z_error   error of a trial, convergence, next trial
//   z_check   Froude and critical-depth checks of a trial and of an answer
//   std_b_vh  velocity heads used to choose among several solutions
//   wscheck   final check: critical-depth substitution and the warnings of the step
//   std_zero  the answer at a section with zero flow
//   std_wsch  a section whose water surface or energy is given
//   bckwtr_log the node's row of the unsteady backwater log (mod_data::un_bck_log_a)
//
// Flags raised: warnings 4, 5, 6, 7, 8, 9, 10, 11, 16, 44, 49; notes 1, 35, 39, 40,
// 41, 54. Step records: step_recs (node, inputs, section, results); the known and
// calculated property blocks. Work records are static: not re-entrant.
// Elevations ft, flows cfs.
#pragma once

#include "hydraulics/steady_records.h"

namespace wep {

void stdstp(const job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc);
void std_brek(const job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc);
void std_real(const job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc);
void zfirst(const job_c& jc, bool is_sub, step_recs& s, const hyd_pr& known, ss_c& c);
float z_error(const job_c& jc, bool is_sub, step_recs& s, const hyd_pr& known, const hyd_pr& calc, ss_c& c);
void z_check(const job_c& jc, bool is_sub, ss_c& c, step_recs& s, int& n_crit);

struct vh_pair {
    float known = 0.0f;
    float calc = 0.0f;
};
// vel_known / vel_calc: mean velocities 1 whole section, 2 left overbank, 3 channel, 4 right overbank.
vh_pair std_b_vh(const region4& vel_known, const region4& vel_calc);

void wscheck(const job_c& jc, bool is_sub, step_recs& s, const hyd_pr& known, hyd_pr& calc);
// Warning 7 and note 1 from the section result's switches (words 83 and 79).
void switch_flags(const xs_o& o, flag_set& flags);
// The water surface of the section in s is given: a set water surface (change kind 3) or an
// internal rating curve in force.
bool ws_given(const step_recs& s);

// Critical depth of the section in s (its properties at critical depth end up in o).
void steady_critws(step_recs& s, xs_o& o);

// is_dry_ds: the node on the other side is dry. Returns whether this node is dry.
bool std_zero(const job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc, bool is_dry_ds);
void std_wsch(const job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc);

// Row of node ns in the backwater log: flow, water surface, critical water surface
// (undefined when not computed), friction slope (Q/K)^2, area, top width, velocity,
// step error, status.
void bckwtr_log(int32_t ns, const xs_o& o, float wsel_crit, float err, float status);

}  // namespace wep
