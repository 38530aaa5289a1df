// Critical water surface of a cross section for a flow: the water surface of the
// lowest energy, found by the parabolic method or by sampling the energy curve,
// refining every local minimum and choosing among the candidates.
//
//   critws    the search
//   crit_inc  search range and split elevation
//   crit_br   one sub-range between break elevations and its sample counts
//   crit_eg   samples the energy curve over a sub-range
//   crit_chk  chooses among the candidates
//
// Flags set (merged into the caller's set): error 1 range raised five times,
// warning 12 refinement not converged, warning 13 range raised above the section,
// warning 47 parabolic method failed on a continuous one-set section, note 2
// several candidates (lowest energy chosen), note 36 several (lowest chosen).
// Working copies and samples are single static instances: not re-entrant.
// Elevations ft, flows cfs.
#pragma once

#include "hydraulics/critical_refine.h"
#include "hydraulics/hyd_records.h"
#include "state/node.h"

namespace wep {

// Samples of the energy curve: water surfaces ascending with their energies. The
// capacity holds the largest count the sub-range rules can produce (thirteen
// sub-ranges of at most 80 samples and one appended sample per break).
struct crit_samples {
    static constexpr int capacity = 13 * 80 + 12;
    Fixed1<float, capacity> ws;
    Fixed1<float, capacity> eg;
    int32_t num = 0;
};

void critws(float q, crit_ctl& ci, const xs_i& xs, crit_o& co, xs_o& o, flag_set& flags);
// The same with the trace of the run-control record: lines to jc.unit_log at
// jc.log_level (two levels lower with ci.is_quiet).
void critws(const job_c& jc, float q, crit_ctl& ci, const xs_i& xs, crit_o& co, xs_o& o, flag_set& flags);

// Search range of one attempt.
struct crit_range {
    float elmin = 0.0f;
    float elmax = 0.0f;
    float el_split = 0.0f;
    bool is_split = false;
};
void crit_inc(const xs_i& xs, float q, const crit_o& co, bool is_limited, bool fetch_top, bool raised, bool lowered,
              crit_range& r);

// Sub-range k: low end, top, split top, cut switch and sample counts.
struct crit_sub {
    float low = 0.0f;
    float top = 0.0f;
    float split_top = 0.0f;
    bool is_cut = false;
    int npts = 0;
    int npts_split = 0;
};
crit_sub crit_br(const eg_breaks& brk, int k, const crit_range& r, int npts_max);
void crit_eg(float q, xs_i& xs, xs_o& o, const crit_sub& sub, crit_samples& s);
// Returns the break-point flag; lowest_ws is set when the lowest water surface was chosen.
bool crit_chk(const crit_ctl& ci, const xs_i& xs, const eg_breaks& brk, int n_cand, const crit_samples& s,
              crit_o& co, bool& lowest_ws);

}  // namespace wep
