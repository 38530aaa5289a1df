// Sediment data of loads, junctions, storage areas, dredging, lateral-structure
// diversion, volume stores, the time-series store output list, the hydraulic
// accumulation of unsteady sediment runs, the binary-file buffers and the movable-bed
// roughness tables (module mod_sed, continued from mod_sed.h; conventions there).
//
//   ms_init_sed_load(n)                  sed_load_a with n records
//   ms_init_sed_load_rat(load)           the load's rating tables (second one when is_rat2)
//   ms_init_sed_load_only_prof(load)     prof_load_a with num_prof_load values
//   ms_init_sed_load_grain_prof(load, m) prof_grain_load_a as m x num_prof_load
//   ms_init_sed_struc(nj, ns)            sed_junction_a, sed_store_a
//   ms_init_sed_dredge(n, num_node)      dredging records and per-node event lists
//   ms_init_sed_dredge_time(e, n)        the seven per-section arrays of event e
//   ms_init_sed_dredge_extra(nxs)        the 20-class waiting mass of a section (once)
//   ms_init_sed_lw(n)                    sed_lw_a as n x 2
//   ms_init_sed_lat_extra(n)             sed_lat_extra_a as 20 x n, zero
//   ms_init_sed_store_vol(n), ms_init_sed_store_vol_time_node(s, nt, nn, ne)
//   ms_init_sed_qvx_out(loc, times, classes)   the store-output list, zero
//   ms_init_sed_hydro_ics(n)             hydro_ics_sed_a
//   ms_init_sed_qw_real(n), ms_init_sed_qw(first, last, n, m)   binary-file buffers
//   ms_init_sed_van_rijn(n), ms_init_sed_limerinos(n), ms_init_sed_brownlie(n)  (once)
//   ms_init_sed_xs_maps(n)               the per-section maps (called by ms_init_sed_xs)
//
// Name map (reader and bed-change names -> model names):
//   sed_load:  q_a -> rat_q_a, load_a -> rat_load_a, q_log_a -> rat_ln_q_a, load_log_a ->
//     rat_ln_load_a, frac_a -> rat_grad_a; rc_q_a, rc_load_a, rc_q_log_a, rc_load_log_a,
//     rc_frac_a -> rat2_q_a, rat2_load_a, rat2_ln_q_a, rat2_ln_load_a, rat2_grad_a;
//     is_rc_table / is_rc_table_2 -> is_rat2, is_rc_load -> is_rat2_load, load_prof_a ->
//     prof_load_a, load_grain_prof_a -> prof_grain_load_a, num_prof -> num_prof_load,
//     time_a -> ts_time_a, load_rate_a -> ts_load_a, num_time -> num_ts, is_per_prof ->
//     is_by_profile, is_junc -> is_junc_div, is_j_thresh -> is_junc_thresh, is_j_gc_div ->
//     is_junc_gc; is_ts is the keyword ("TS", "TSGC"), is_time_series the plan-file series.
//   sed_junction:  i_load_gc -> i_load, is_load_gc -> is_gc_load, is_threshold -> is_thresh.
//   Dredging (event entries of a node, sed_node_dredge_ev; names of the cut -> model):
//     mass_step -> amount_step, mass_cum -> amount_done, is_fire -> is_now, el_trigger ->
//     val5, is_uniform -> is_method_5_6, is_el_limit -> is_el_target, is_mass ->
//     is_amount_target, is_due -> is_trigger (set by bed change when the ground reaches the
//     trigger); a cut's "is_trigger" (the entry is tested) is the event's is_no_dates.
//     sed_node_dredge: pt_now -> i_event_now, is_node_fire -> is_dredge_now, num_pt ->
//     num_event, tpl_* -> tmpl_*. sed_dredge: frac_window -> frac_done, is_time_window ->
//     is_time_end, num_node (dredged sections of the event) -> num_time. Reintroduction:
//     class_reintroduce -> num_reintro (likewise node_, frac_, is_).
//   Per-section maps sed_nsec_lw_a, sed_nsec_lat_extra_a, sed_dredge_extra_a: one entry per
//     cross section, indexed by the node's cross-section number node.i_xs; a node without one
//     has no entry. sed_nsec_lw_a rows: 1 first structure, 2 second structure, 3 and 4
//     their class limits (the order of the start-up and the diversion that use it).
//   sed_lw_a column 2: an integer grain-class limit of the structure.
//   sed_qvx_out_con:  node_a -> loc_a, min_a -> time_a (whole minutes held in a double),
//     i_time -> num_done, is_on -> is_qvx_out.
#pragma once

#include <cstdint>
#include <string>

#include "core/array.h"
#include "core/fixed_array.h"
#include "core/markers.h"
#include "state/sed_class_count.h"

namespace wep {

// A per-class time series of a load (element of sed_load.grain_ts_a).
struct sed_grain_ts {
    Array1<float> value_a;   // tons/day
    float dt = 0.0f;         // interval (h)
    int32_t num_time = 0;
    int32_t i_class = 0;
};

// A boundary, lateral, lateral-structure or junction load (element of sed_load_a).
struct sed_load {
    // First rating table (num_rat points).
    Array1<float> rat_q_a;       // flows (cfs)
    Array1<float> rat_load_a;    // loads (tons/day)
    Array1<float> rat_ln_q_a;    // ln |flow|, unset for 0
    Array1<float> rat_ln_load_a; // ln |load|, unset for 0
    Array2<float> rat_grad_a;    // num_rat x 20 gradation by class
    // Second rating table (is_rat2).
    Array1<float> rat2_q_a, rat2_load_a, rat2_ln_q_a, rat2_ln_load_a;
    Array2<float> rat2_grad_a;
    Array1<float> prof_load_a;        // total load of each flow profile (tons/day)
    Array2<float> prof_grain_load_a;  // classes x num_prof_load (tons/day)
    Array1<float> ts_time_a;          // series times (h)
    Array1<float> ts_load_a;          // series loads (tons/day)
    Array1<sed_grain_ts> grain_ts_a;  // per-class series
    int32_t num_rat = 0;
    int32_t num_prof_load = 0;
    int32_t num_ts = 0;
    int32_t num_grain = 0;            // per-class series
    Fixed1<int32_t, num_class_max> i_class_a;    // class of each per-class series
    int32_t node = 0;                 // node where the load enters
    int32_t i_hydro_lat = 0;          // lateral inflow record of the load
    bool is_eq = false, is_by_profile = false, is_ts = false, is_qvx_gc = false, is_rc = false,
         is_lw_div = false, is_junc_div = false, is_q_wtd = false, is_junc_thresh = false, is_junc_gc = false,
         is_rat2 = false;
    bool is_us_end = false, is_hydro_lat = false;
    bool is_time_series = false;      // the load is the series of the plan file
    bool is_rat2_load = false;        // the second table has a load column
};

// Sediment division of a junction (element of sed_junction_a).
struct sed_junction {
    Fixed1<float, num_class_all> mass_a;         // tons by class, 21 the total
    Fixed2<float, 5, num_class_all> slot_a;      // per outgoing reach
    int32_t i_load = 0;               // load record dividing the junction
    int32_t threshold = 0;            // threshold entry of a "J_Thresh" division
    Fixed1<float, 5> flow_frac_a;     // flow fractions of the outgoing reaches at the last division
    bool is_solved = false, is_gc_load = false, is_q_wtd = false, is_thresh = false, is_gc_div = false;
};

// Sediment of a storage area (element of sed_store_a).
struct sed_store {
    Fixed1<float, num_class_all> mass_a;         // tons by class, 21 the total
    Fixed1<float, num_class_max> conc_a;         // outflow concentration by class
};

// A dredging event (element of sed_dredge_a).
struct sed_dredge {
    float time_start = 0.0f;          // h from the start of the simulation
    float time_end = 0.0f;            // h, 0 none
    // Seven per-section arrays of num_time entries.
    Array1<int32_t> node_a;           // dredged node
    Array1<int32_t> method_a;         // region method code
    Array1<float> sta_l_a, sta_r_a;   // region stations (ft)
    Array1<float> el_target_a;        // target elevation (ft)
    Array1<float> amount_a;           // target amount
    Array1<float> val5_a;             // trigger elevation (ft)
    int32_t num_time = 0;             // dredged sections of the event
    float frac_step = 0.0f, frac_done = 0.0f;
    float w_real = 0.0f;              // cleared by the input
    bool is_dredge = false;           // the record is a dredging event
    bool is_block = false;            // the record is the block record
    bool is_reintro = false;          // dredged material is reintroduced
    int32_t node_reintro = 0;         // node receiving it
    float frac_reintro = 0.0f;        // fraction reintroduced
    int32_t num_reintro = 0;          // third reintroduction value (20 for 0)
    bool is_active = false, is_template = false;
    int32_t w_int1 = 0, w_int2 = 0;   // cleared by the input
    bool is_el_target = false, is_amount_target = false, is_method_5_6 = false, is_no_dates = false,
         is_time_end = false, is_done = false, is_init = false;
    bool is_limited = false;          // scheduler state; cleared when a cut by mass can be met above its limit
};

// One dredging-event entry of a node (element of sed_node_dredge.ev_a).
struct sed_node_dredge_ev {
    float sta_l = 0.0f, sta_r = 0.0f, el_target = 0.0f, result = 0.0f, amount_step = 0.0f, amount_done = 0.0f,
          val5 = 0.0f;
    int32_t i_event = 0;
    bool is_now = false, is_finished = false, is_el_target = false, is_amount_target = false,
         is_method_5_6 = false, is_trigger = false, is_no_dates = false;
    float el_start = undefined;       // starting elevation of a windowed cut, undefined until first used (ft)
    float el_now = 0.0f;              // elevation of the windowed cut in this increment (ft)
    bool is_mass_due = false;         // a mass is scheduled for the entry in this increment
    bool is_limited = false;          // the elevation limit stopped the last cut by mass short
};

// Dredging state of a node (element of sed_node_dredge_a).
struct sed_node_dredge {
    Array1<float> tmpl_sta_a, tmpl_el_a;  // template cut line
    float tmpl_lo = 0.0f, tmpl_hi = 0.0f;
    int32_t num_tmpl = 0, tmpl_state = 0, i_event_now = 0, num_event = 0;
    bool is_template = false, is_dredged = false, is_dredged_b = false, is_dredge_now = false;
    Array1<sed_node_dredge_ev> ev_a;      // one entry per dredging record
};

// Dredged mass waiting at a section (element of sed_dredge_extra_a).
struct sed_dredge_extra {
    Array1<float> mass_a;             // 20 classes (tons)
    bool is_extra = false;
};

// A volume store (never filled by the run).
struct sed_store_vol {
    int32_t id = 0;
    int32_t num_time = 0, num_node = 0, num_elv = 0;
    Array1<float> time_a;
    Array1<int32_t> node_a;
    Array1<float> elv_a;
    Array2<float> table_a;            // num_elv x num_node
};

// Time-series store output list.
struct sed_qvx_out_con_rec {
    int32_t num_done = 0;             // output times written
    int32_t num_time = 0;
    int32_t num_loc = 0;
    Array1<int32_t> loc_a;            // node of each location
    Array1<double> time_a;            // output times (whole minutes)
    Array1<int32_t> time_flag_a;
    int64_t min_beg = 0, min_end = 0; // minutes of the increment
    float wt_beg = 0.0f, wt_end = 0.0f, wt_next = 0.0f;
    bool is_split_beg = false, is_split_end = false, is_split_next = false;
    bool is_qvx_out = false;          // at least one location
};

struct sed_qvx_out {
    Array2<float> value_a;            // num_time x classes outflow mass (tons)
    int32_t id = 0;
    Fixed1<float, num_class_max> carry_a;        // by class column: next-minute share of the last row,
                                      // added to row 1 of the next buffer (tons)
};

// Time-weighted hydraulics of a computational section in an unsteady sediment run.
struct hydro_ics_sed {
    float wsel_sum = 0.0f, q_sum = 0.0f;   // sums of value x time
    float wsel = 0.0f, q = 0.0f;           // their averages
};

namespace mod_sed {

extern Array1<sed_load> sed_load_a;
extern Array1<sed_junction> sed_junction_a;
extern Array1<sed_store> sed_store_a;
extern Array1<sed_dredge> sed_dredge_a;
extern Array1<sed_node_dredge> sed_node_dredge_a;
extern Array1<sed_dredge_extra> sed_dredge_extra_a;
extern int32_t num_of_dredge;
extern bool is_any_dredge_block, is_dredge, is_block, is_dredge_only, is_block_only;
extern float sed_dredge_tol;                 // (0.1)
extern Array2<int32_t> sed_lw_a;             // num_sed_lw x 2
extern Array2<int32_t> sed_nsec_lw_a;        // 4 x cross sections
extern Array2<float> sed_lat_extra_a;        // 20 x n
extern Array1<int32_t> sed_nsec_lat_extra_a; // per cross section
extern int32_t num_sed_lw;
extern Array1<sed_store_vol> sed_store_vol_a;
extern Array1<int32_t> sed_store_vol_nsec_a;
extern int32_t num_of_vol_store;
extern bool is_any_vol_store;
extern sed_qvx_out_con_rec sed_qvx_out_con;
extern Array1<sed_qvx_out> sed_qvx_out_a;
extern Array1<hydro_ics_sed> hydro_ics_sed_a;
extern Array1<float> sed_qw_real_a;
extern int32_t num_sed_qw_real;
extern Array3<float> sed_qw_cover_a, sed_qw_surface_a, sed_qw_inactive_a;
extern Array1<int32_t> i_van_rijn_a, i_limerinos_a, i_brownlie_a;
extern Array1<float> van_rijn_a, limerinos_a, brownlie_a;

void ms_init_sed_xs_maps(int32_t num_xs);
void ms_init_sed_load(int32_t n);
void ms_init_sed_load_rat(sed_load& load);
void ms_init_sed_load_only_prof(sed_load& load);
void ms_init_sed_load_grain_prof(sed_load& load, int32_t num_class);
void ms_init_sed_struc(int32_t num_junc, int32_t num_store);
void ms_init_sed_dredge(int32_t n, int32_t num_node);
void ms_init_sed_dredge_time(sed_dredge& d, int32_t n);
void ms_init_sed_dredge_extra(int32_t nxs);
void ms_init_sed_lw(int32_t n);
void ms_init_sed_lat_extra(int32_t n);
void ms_init_sed_store_vol(int32_t n);
void ms_init_sed_store_vol_time_node(sed_store_vol& s, int32_t nt, int32_t nn, int32_t ne);
void ms_init_sed_qvx_out(int32_t num_loc, int32_t num_time, int32_t num_class);
void ms_init_sed_hydro_ics(int32_t n);
void ms_init_sed_qw_real(int32_t n);
void ms_init_sed_qw(int32_t first, int32_t last, int32_t n, int32_t m);
void ms_init_sed_van_rijn(int32_t n);
void ms_init_sed_limerinos(int32_t n);
void ms_init_sed_brownlie(int32_t n);

}  // namespace mod_sed
}  // namespace wep
