// Floodway encroachments: where the left and right encroachment stations of a cross
// section stand in an encroached profile, and what the encroachment removed.
//
//   encroach     entry, called twice per section by the standard step: places the
//                stations (method 5 also computes the section), then records them
//   encr_active  encroachments are computed at the section in this profile
//   e_meth1      method 1: the given stations
//   e_meth2      method 2: a top width centred between the bank stations
//   e_meth3      method 3: a percentage of the base conveyance removed
//   e_meth4      method 4: the conveyance a given rise of the water surface would add
//                removed (e_m4_sta finds its stations)
//   e_meth5      method 5: the encroachment whose computed water surface and energy
//                rise reach given targets (encroachment_method5.cpp)
//   e_end        records the results of a section in xs_o
//   encr_xs      reloads the stations the current profile stored for a node
//   ext_encr     encroachment of the section at an external boundary
//   put_encr     stations taken from a bridge or culvert opening
//   encr_fetch   a section fetched at a junction: its encroachment placed (method 5 as 4)
//   e_k_red      splits a conveyance reduction between the two overbanks
//   e_m3_sta     stations that remove a given conveyance on each side at a water surface
//   encr_work()  the working record kept for the whole run (tests reset it)
//
// Module data read: mod_data::wsprof (base water surface and energy grade of the first
// profile, wsel_prof1 and egl_prof1), the stored stations of the steady results file.
// Stations and elevations ft, conveyance cfs, flows cfs. The working record and the
// scratch result live for the whole run: not re-entrant, and the order of calls
// matters (method 5 carries counters from one section to the next).
#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/fixed_array.h"
#include "hydraulics/steady_records.h"

namespace wep {

inline constexpr int encr_trial_max = 20;  // entries 0..20 of the method-5 trial table

// Encroachment working record.
struct encr_c {
    float sta_l = 0.0f, sta_r = 0.0f;        // stations found (ft)
    float wsel_base = 0.0f, eg_base = 0.0f;  // base-profile water surface and energy grade (ft)
    region4 k_base;                          // conveyance at the base (or recording) water surface (cfs)
    float k_red = 0.0f;                      // reduction to apply (cfs, or a fraction for method 3)
    float k_red_l = 0.0f, k_red_r = 0.0f;    // its left and right parts (cfs)
    float off_l = 0.0f, off_r = 0.0f;        // offsets from the bank stations (ft)
    bool is_equal = false;                   // split reductions equally between the sides
    float tol_ws = 0.01f;                    // water-surface tolerance (ft)
    float tol_k = 0.001f;                    // relative conveyance tolerance
    float tol_sta = 0.1f;                    // station tolerance (ft)
    int32_t max_trial = 20;                  // trial limit
    float tol = 0.0f;                        // method-5 choice tolerance (ft)
    // method 5
    float wsel_k = 0.0f;                     // water surface at which reductions become stations (ft)
    float wsel_tar = 0.0f, eg_tar = 0.0f;    // targets (ft); undefined when not given
    float k_red_min = 0.0f, k_red_max = 0.0f;  // bracket of the reduction (cfs)
    float k_end = 0.0f;                      // largest possible reduction (cfs)
    float ws_d = 0.0f, eg_d = 0.0f;          // last trial minus target (ft)
    float ws_over = 0.0f, eg_over = 0.0f;    // last trial above a target (ft)
    float ws_under = 0.0f, eg_under = 0.0f;  // last trial below the targets (ft)
    bool is_ws_ctl = false;                  // the water surface controls the iteration
    float ctl_over = 0.0f, ctl_under = 0.0f, ctl_tar = 0.0f, ctl_d = 0.0f;
    bool is_reversed = false;                // the controlling value falls as the reduction grows
    bool is_converged = false;               // the last trial met a target
    int32_t n_trial = 0;                     // trials of the section
    Fixed1<float, encr_trial_max + 1> tr_k_red, tr_wsel, tr_eg, tr_ce, tr_tw;  // index 0..20 (stored at 1..21)
    int32_t n_store = 0;                     // stored scan entries
    bool is_above = false, is_below = false, is_tw_narrow = false;
    // carried from one section to the next
    float tw_prev = 0.0f;                    // top width of the last recorded encroached section (ft)
    int32_t n_above = 0, n_below = 0;        // method-5 sections in a row above / well below the targets
    int32_t node_key = 0;                    // results position of the last method-5 node
};

// The run's working record.
encr_c& encr_work();
// Back to the state at the start of a run.
void encr_reset();

bool encr_active(const step_recs& s);

// is_record false: places the stations (method 5: also computes the section into s.o
// and calc); true: records the results in s.o. wsp: the per-section profile records.
void encroach(const job_c& jc, bool is_record, step_recs& s, hyd_pr& known, hyd_pr& calc, Array1<wsprof>& wsp);

void e_meth1(const node& nd, xs_i& xs, encr_c& ec);
void e_meth2(xs_i& xs, encr_c& ec);
void e_meth3(const job_c& jc, float ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o, xs_o& scratch, encr_c& ec);
void e_meth4(const job_c& jc, float& ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o, xs_o& scratch, encr_c& ec);
void e_m4_sta(const job_c& jc, float& ws, float q, float dws, xs_i& xs, xs_ctl& xc, xs_o& o, xs_o& scratch,
              encr_c& ec);
void e_end(float q, xs_i& xs, xs_ctl& xc, xs_o& o, xs_o& scratch, encr_c& ec, const Array1<wsprof>& wsp);
void e_meth5(const job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc, xs_o& scratch, encr_c& ec);

void encr_xs(const job_c& jc, const node& nd, xs_i& xs);
// bc_type, bc_wsel: the boundary's type (1 known water surface, 3 normal depth) and
// value in the current profile; with method 4 or 5, a type other than 1 and 3 becomes
// a known water surface at the encroachment's target.
void ext_encr(const job_c& jc, step_recs& s, hyd_pr& known, hyd_pr& calc, int32_t& bc_type, float& bc_wsel,
              Array1<wsprof>& wsp);
void put_encr(bool is_on, float sta_l, float sta_r, xs_i& xs, float lim_l, float lim_r);
void encr_fetch(const job_c& jc, step_recs& s);

void e_k_red(const region4& k, float red, bool is_fraction, bool is_equal, float& red_l, float& red_r);
void e_m3_sta(const job_c& jc, float ws, float q, xs_i& xs, xs_ctl& xc, xs_o& o, xs_o& scratch, encr_c& ec);

}  // namespace wep
