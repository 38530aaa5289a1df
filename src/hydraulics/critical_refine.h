// Critical depth refinement: the parabolic method with its warm start, the local
// minimum refinement between three sampled water surfaces, the energy slope and
// the flow floor of an elevation increment.
//
//   crit_ctl   critical-depth control values of a section computation
//   el_dif_q   raises an elevation increment to the floor of the flow
//   eslope     signed inverse slope of the energy curve between two water surfaces
//   crit_par   parabolic method
//   crit_mn    secant / quarter-point refinement of one local minimum, with the
//              test whether the minimum exists only because of a break
//
// crit_par keeps its start depth and bank-height value between calls (program-wide):
// not re-entrant. Elevations ft, flows cfs, energies ft.
#pragma once

#include "hydraulics/hyd_records.h"
#include "hydraulics/steady_energy_ws.h"
#include "state/xs_clip.h"

namespace wep {

// Control values of a critical-depth computation.
struct crit_ctl {
    float tol = 0.01f;       // tolerance of the critical water surface (ft)
    int32_t max_try = 40;    // trial limit of the parabolic method
    bool is_par = false;     // try the parabolic method first
    bool is_top = false;     // slope check at the top of the section before it
    bool is_req = false;     // caller's request (cleared when a search starts)
    bool is_reset = false;   // reset call: nothing is computed
    bool is_quiet = false;   // trace two levels lower
};
// The control values held in the words of the plan's critical-depth record:
// 1 tolerance, 4 trial limit, 6 parabolic, 7 top check, 8 request, 9 reset, 10 quiet.
crit_ctl crit_ctl_from(const crit_i& ci);

// Trace level and text unit of the critical-depth routines (level 0: no trace);
// set for one search by the caller that holds the run-control record.
struct crit_trace {
    int level = 0;
    int unit = 6;
};
crit_trace& crit_trace_state();

void el_dif_q(float q, float& inc);

// hydpar at ws2, then at ws1 (o ends with the properties at ws1).
float eslope(float ws1, float ws2, float q, xs_i& xs, xs_o& o);

// Energies a slice/secant search of the critical water surface has computed, by water
// surface. On a section whose property computation carries nothing from one evaluation to
// the next (one station-elevation set, no ice, debris, pilot channel or sediment roughness,
// working n values at their reference values), the energy at a water surface is the same
// each time it is computed, so the refinement takes it from here instead of computing the
// section again. The search holds the record for its duration (crit_memo_scope); the
// parabolic method and every other caller compute as before. The search has found the
// section's ground finite; when the section also comes out of each computation unchanged
// (hyd_keeps_section), the computations of the search skip the ground scan, the names
// (given once by the scope) and the n restore, and stop at the energy (hydpar_kept_energy):
// the search reads the energy, the flow area and the velocity head of its computations and
// computes the section in full at the water surface it finds.
bool crit_memo_fits(const xs_i& xs);
struct crit_memo_scope {
    explicit crit_memo_scope(const xs_i& xs);
    ~crit_memo_scope();
    crit_memo_scope(const crit_memo_scope&) = delete;
    crit_memo_scope& operator=(const crit_memo_scope&) = delete;
};
// The energy e computed at water surface w during the search.
void crit_memo_put(float w, float e);
// Properties of the section at water surface w and the flow, the control record set afresh
// (hydpar, or hydpar_kept_energy inside a search on a section that comes out unchanged).
void crit_eval(float w, float q, xs_i& xs, xs_o& o);

void crit_par(float q, const crit_ctl& ci, xs_i& work, crit_o& co, xs_o& o);

// a < b < c sampled water surfaces around a local minimum. work is restored from
// src before return. Returns the break flag.
bool crit_mn(float a, float b, float c, float q, const crit_ctl& ci, const xs_i& src, xs_i& work, xs_o& o,
             const eg_breaks& brk, crit_o& co);

}  // namespace wep
