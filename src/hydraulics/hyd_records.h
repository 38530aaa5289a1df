// Working records of a cross-section property computation.
//
//   hyd_pr        the 36-value hydraulic property block at one water surface
//   prop_slices   property slices: per strip area, perimeter and first moment,
//                 effective and whole, with wall and ineffective switches
//   copy_used     copies the counted slices of a slice record
//   xs_ctl        computation control record (set choice, regime, ice water
//                 surfaces, extra slice stations, given velocity coefficients)
//   q_dist_out    flow distribution by subdivision (nine columns)
//   xs_o          result record of one property computation
//   crit_o        critical-depth result (state/critical_result.h)
//   ss_o          standard-step (loss) result
//   flag_set      errors, warnings and notes of a steady result
//   u_xs_o, u_xs_c, u_crit_o, u_ss_o   resets of these records
//   u_xs_o_fresh  a reused result record as a fresh one reads through its counts
//
// Quantities by subsection are region4 arrays: 1 total, 2 left overbank,
// 3 main channel, 4 right overbank. Stations and elevations ft, areas ft2,
// perimeters ft, conveyance cfs, flows cfs, velocities ft/s. undefined (3.4e38)
// marks a value that is not computed.
#pragma once

#include <array>
#include <cstdint>

#include "core/markers.h"
#include "model_services/slices.h"
#include "model_services/slice_records.h"
#include "state/critical_result.h"
#include "state/xs_record.h"

namespace wep {

// Hydraulic property block (36 values).
struct hyd_pr {
    float wsel = 0.0f;   // water-surface elevation of the call (ft)
    float eg = 0.0f;     // energy-grade elevation (ft)
    float depth = 0.0f;  // maximum depth above the lowest natural ground (ft)
    float vhead = 0.0f;  // velocity head (ft)
    region4 q;           // flow by subsection (cfs)
    region4 area;        // effective flow area (ft2)
    region4 wp;          // wetted perimeter (ft)
    region4 k;           // conveyance (cfs)
    region4 vel;         // mean velocity (ft/s)
    region4 n;           // composite Manning's n
    region4 tw;          // effective top width (ft)
    float alpha = 0.0f;  // energy (velocity-head) coefficient
    float beta = 0.0f;   // momentum coefficient
    float fr_t = 0.0f;   // Froude number of the whole section
    float fr_m = 0.0f;   // Froude number of the main channel
    void fill(float v);
};

// Property slices: the base holds the stations, effective area, count, lid switch
// and wall flags (is_wall_slice(s) = slice s is a zero-width wall, is_wall_left(s)
// its second switch); the rest are the per-slice sums of the slice measurement.
struct prop_slices : pslice {
    Fixed1<float, slice_max> area_all;   // area including ineffective water (ft2)
    Fixed1<float, slice_max> wp;         // effective wetted perimeter (ft)
    Fixed1<float, slice_max> wp_all;     // wetted perimeter including ineffective parts (ft)
    Fixed1<float, slice_max> mom;        // first moment of the effective area about the WS (ft3)
    Fixed1<float, slice_max> mom_all;    // first moment of the whole area (ft3)
    Fixed1<float, slice_max> el_ineff;   // elevation of the covering ineffective area (ft)
    Fixed1<bool, slice_max> is_ineff;       // inside an ineffective area in force
    Fixed1<bool, slice_max> is_ineff_full;  // all the water of the slice is ineffective
    Fixed1<bool, slice_max> is_ineff_perm;  // permanent area below the WS: only water above el_ineff counts
    bool is_lid_set = false;             // the slices belong to a set bounded by a lid
    bool is_wall(int s) const { return s >= 0 && s <= slice_max && is_wall_slice[s]; }
    bool is_wall_b(int s) const { return s >= 0 && s <= slice_max && is_wall_left[s]; }
};

// Copies the count, the switches and the first num slices (wall flags 0..num) of
// from into to; the entries of to beyond the count keep their values.
void copy_used(prop_slices& to, const prop_slices& from);

// Computation control record. The base holds the bank stations and the water
// surfaces under ice that the water-surface intersections read.
struct xs_ctl : xs_c {
    Fixed1<float, 4> sta_brk;     // extra slice stations; values 3 and 4 are also alpha_in, beta_in
    bool is_sta_brk = false;      // cut the property slices at sta_brk
    bool is_ch_whole_off = false; // keep the channel cut as sliced (no single channel slice)
    region4 ws_ice;               // water surface under the ice by subsection (ft)
    int32_t method = 0;           // 0 all sets the water reaches; 1-3 that set; 4 sets 1 and 2
    int32_t regime = 0;           // 1 below the lid, 2 at or above the lid underside, 3 above its top
    bool is_q_dist = false;       // compute the flow distribution as well
    bool is_alpha_in = false;     // use alpha_in and beta_in
    bool is_ice_lmr_ws = false;   // ice water surfaces differ by subsection
    float& alpha_in() { return sta_brk(3); }
    float& beta_in() { return sta_brk(4); }
    float alpha_in() const { return sta_brk(3); }
    float beta_in() const { return sta_brk(4); }
};

inline constexpr int q_dist_sub_max = 800;  // subdivisions of a flow distribution

// Flow distribution by subdivision i (stations sta(i) to sta(i+1)). Columns:
// 1 share of the total flow, 2 flow, 3 area, 4 wetted perimeter, 5 area including
// ineffective water, 6 wetted perimeter including ineffective parts,
// 7 conveyance, 8 hydraulic depth, 9 velocity.
struct q_dist_out {
    Fixed1<float, q_dist_sta_max> sta;             // subdivision boundary stations
    Fixed2<float, q_dist_sub_max, 9> val;          // (subdivision, column)
    int32_t num = 0;                               // subdivisions
    bool is_computed = false;
};

// Encroachment results of a section, values 3 to 14 of the record's encroachment part
// (values 1 and 2 are the stations sta_encr_l, sta_encr_r of xs_o).
struct encr_part {
    float k_red_pct_l = 0.0f, k_red_pct_r = 0.0f;  // 3, 4 conveyance removed on each side (% of the unencroached total)
    float dist_l = 0.0f, dist_r = 0.0f;  // 5, 6 channel centre minus left station, right station minus centre (ft)
    float off_l = 0.0f, off_r = 0.0f;    // 7, 8 offsets from the bank stations (ft)
    float chst_l = 0.0f, chst_r = 0.0f;  // 9, 10 bank stations (ft)
    float val1 = 0.0f, val2 = 0.0f;      // 11, 12 the method's two values
    int32_t method = 0;                  // 13 encroachment method
    bool is_res = false;                 // 14 encroachment results are present
};

// Result record of one property computation: the values (xs_o_values), then the
// slice records and the flow distribution, which are large fixed-size arrays of
// which only the counted entries are used.
struct xs_o_values {
    hyd_pr hp;                   // the property block
    region4 area_all;            // area including ineffective parts (ft2)
    region4 tw;                  // effective top width (ft)
    region4 tw_all;              // top width including ineffective parts (ft)
    region4 n_comp;              // composite n by subsection
    region4 wp_pilot;            // wetted perimeters written by the pilot channel
    region4 ice_area;            // ice area by subsection (ft2)
    float sta_edge_l = 0.0f;     // left water edge (ft)
    float sta_edge_r = 0.0f;     // right water edge (ft)
    float sta_edge_l2 = 0.0f;    // second edge pair (water edges at the ice top under ice)
    float sta_edge_r2 = 0.0f;
    Fixed1<float, 3> sf_mom;     // specific forces: effective moment (1, 2), whole moment (3)
    float m_static = 0.0f;       // first moment of the effective area (ft3)
    float m_static_all = 0.0f;   // first moment of the whole area (ft3)
    float el_min = 0.0f;         // lowest elevation of set 1 (ft)
    float el_min_ch = 0.0f;      // lowest main-channel elevation (ft)
    float el_min_nat = 0.0f;     // lowest elevation without a pilot channel (ft)
    float el_min_ch_nat = 0.0f;  // lowest channel elevation without a pilot channel (ft)
    float pilot_share = 0.0f;    // share of the flow in the pilot channel
    bool is_pilot_applied = false;
    float mrb = 0.0f;            // mean bed of a lidded section (ft)
    bool is_composite = false;   // channel conveyance from a composite n
    bool is_encr = false;        // encroachment stations in effect
    float sta_encr_l = 0.0f, sta_encr_r = 0.0f;  // encroachment stations (ft)
    float chst_l = 0.0f, chst_r = 0.0f;          // bank stations (ft)
    encr_part encr;              // encroachment results (written by the encroachment methods)
    region4 ice_thick;           // ice thickness (ft)
    region4 ws_ice;              // water surface under the ice (ft)
    bool is_ice = false;
    bool is_dry = false;         // no flow area at this water surface
    bool is_nan = false;         // the water surface, the flow or a ground elevation was not a
                                 // finite number: nothing was computed, the property block is NaN
    bool is_ext_l = false;       // the water stands above the first ground point
    bool is_ext_r = false;       // the water stands above the last ground point
    bool is_multi_wet = false;   // more than one wet stretch
    bool is_only_wall = false;   // the wet part of a lid set is only a wall
    // Switches that the steady profile turns into flags of the node (words 79 and 83):
    bool is_sw79 = false;        // 79 taken over from the section input: note 1; selects the
                                 //    left water edge as a results-file value
    bool is_sw83 = false;        // 83 warning 7
};

struct xs_o : xs_o_values {
    kslice ksl;                  // conveyance slices
    prop_slices sl;              // property slices
    q_dist_out q_dist;           // flow distribution
};

// Standard-step (loss) result.
struct ss_o {
    region4 reach_len;       // weighted, left overbank, channel, right overbank reach length (ft)
    float sf = 0.0f;         // representative friction slope
    float hf = 0.0f;         // friction loss (ft)
    float loss_contr = 0.0f; // contraction loss (ft)
    float loss_exp = 0.0f;   // expansion loss (ft)
    float ce_loss = 0.0f;    // contraction or expansion loss (ft)
    float hl = 0.0f;         // total loss (ft)
    int32_t iter = 0;        // 11 iteration number of the step
    int32_t code = 0;        // 12 result code: 1 converged, 2 not converged, 3 critical depth taken
    int32_t sf_used = 0;     // 13 friction-slope method applied
    bool is_contr = false;   // 14 the loss is a contraction
    bool is_conv_end = false;// 15 converged at the end of the step
    bool is_conv = false;    // 16 the step converged
};

// Flags of a steady result: 30 errors, 120 warnings, 60 notes, numbered from 1.
struct flag_set {
    std::array<bool, 30> err{};
    std::array<bool, 120> warn{};
    std::array<bool, 60> note{};
    void set_warn(int k) { warn[static_cast<std::size_t>(k - 1)] = true; }
    void set_note(int k) { note[static_cast<std::size_t>(k - 1)] = true; }
    bool has_warn(int k) const { return warn[static_cast<std::size_t>(k - 1)]; }
};

// Resets: the result record to undefined values with zero counts (the slice
// arrays are rewritten slice by slice by every computation, so only their counts
// are cleared); the control record from `method` on together with alpha_in and
// beta_in; the critical-depth result fields of a new search; the loss record.
void u_xs_o(xs_o& o);
// The record as a fresh (value-initialised) xs_o reads through its counts: the values
// part, the counts and every switch zeroed, the slice and flow-distribution values beyond
// the counts left as they are (every computation writes the slices it counts before it
// reads them). A reused work record costs the few kilobytes of its switches instead of
// the whole record.
void u_xs_o_fresh(xs_o& o);
void u_xs_c(xs_ctl& c);
void u_ss_o(ss_o& s);
void f_reset(flag_set& f);
void f_add(const flag_set& src, flag_set& dst);

}  // namespace wep
