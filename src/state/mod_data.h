// Model data tables: the geometry and structure model of one run.
//
//   size_rec       the 46 capacities that size every packed array (mod_data::size)
//   total_rec      the 35 running counters of the readers (mod_data::total)
//   run-wide scalars, texts and unit factors of the model
//   plain packed arrays (reals, integers, logicals) indexed by node, section, ...
//   md_init        release everything md_init owns, then allocate from `size`
//
// Arrays whose elements are records are declared next to their record type
// (node.h, xs_record.h, xs_clip.h, reach_records.h and the structure headers);
// this header includes the ones of the model-state core at its end so that
// including it gives the whole of the tables this layer owns.
//
// Units: stations, elevations and lengths in ft (or m when is_metric), flows in
// cfs (or m3/s); unit factors multiply internal US customary values to the
// user's units.
//
// Name map. The readers describe the count records with short names; the field
// names below are the ones to use in code.
//   size:  reach, coef, junc, mann, se, prof, node, xs, xs_pier, ib, br, clvrt, weir,
//          q_dist, q_dist_sta, i_weir, wsel_obs, l_weir, in_rc, store, mann_v, p_debris,
//          clvrt_tab, pump, wsel_obs_rtc, rule_pump_con, rule_pump, mann_tab_* -> num_<same>;
//          q_loc -> num_q_change, ext_rc -> num_ext_rating_curve, wsel_chg -> num_wsel_chg,
//          encr -> num_io_encr, gate_rc -> num_gate_rating_curve, spec -> num_sp,
//          sed_reach -> num_sed_i, xs_copy -> num_xs_copy, cuv -> num_cuv,
//          rule_set -> num_rule_con, table_var -> num_table_var, gate_group -> num_gate_group_con
//   total: se_next -> next_se, mann_next -> next_mann, q_dist_sta_next -> next_q_dist_sta,
//          op_next -> op_pos, nxs -> num_xs, xs_node -> num_xs_node, xs_node_b -> num_xs_node_2,
//          type7 -> num_ib_loc, frc -> num_fam_rc, frc_struct -> num_rc_conn, spec -> num_conn,
//          gate_rc -> num_gate_rating_curve, rule_set -> num_rule_con, and
//          mann_v, q_dist, xs_pier, ib, cuv, clvrt, br, weir, i_weir, l_weir, in_rc, store,
//          p_debris, pump, rule_pump_con, rule_pump, table_var -> num_<same>
#pragma once

#include <cstdint>
#include <string>

#include "core/array.h"

namespace wep {

// Capacities of the packed arrays: 46 four-byte integers in this order.
struct size_rec {
    int32_t num_node = 0;                    // 1  computation nodes
    int32_t num_xs_copy = 0;                 // 2  copy of num_xs after its adjustment
    int32_t num_xs_pier = 0;                 // 3  cross sections with piers (pier sets)
    int32_t num_xs = 0;                      // 4  cross sections incl. internal sections (+10)
    int32_t num_se = 0;                      // 5  station-elevation points (+200)
    int32_t num_mann = 0;                    // 6  Manning n entries (n + n/10 + 20)
    int32_t num_mann_v = 0;                  // 7  sections with n varying by elevation
    int32_t num_mann_tab_flow_geo = 0;       // 8  n-by-flow tables of the geometry
    int32_t num_mann_tab_flow_plan = 0;      // 9  n-by-flow tables of the plan
    int32_t num_mann_tab_seasonal_geo = 0;   // 10 seasonal n tables of the geometry
    int32_t num_mann_tab_seasonal_plan = 0;  // 11 seasonal n tables of the plan
    int32_t num_ext_rating_curve = 0;        // 12 rating curves at reach ends
    int32_t num_reach = 0;                   // 13 reaches
    int32_t num_junction = 0;                // 14 junctions
    int32_t num_prof = 0;                    // 15 steady flow profiles
    int32_t num_q_change = 0;                // 16 flow-change locations per profile
    int32_t num_coef = 0;                    // 17 coefficient-change locations
    int32_t num_ib = 0;                      // 18 internal-boundary nodes
    int32_t num_br = 0;                      // 19 bridges
    int32_t num_cuv = 0;                     // 20 culvert structures
    int32_t num_clvrt = 0;                   // 21 culvert groups
    int32_t num_clvrt_tab = 0;               // 22 culvert hydraulic tables
    int32_t num_i_weir = 0;                  // 23 inline structures
    int32_t num_l_weir = 0;                  // 24 lateral structures
    int32_t num_weir = 0;                    // 25 weirs
    int32_t num_wsel_chg = 0;                // 26 water-surface-change locations (+1)
    int32_t num_in_rc = 0;                   // 27 inline rating curves of sections
    int32_t num_store = 0;                   // 28 storage areas
    int32_t num_sp = 0;                      // 29 split-flow and connection entries
    int32_t num_io_encr = 0;                 // 30 encroachment-analysis sets (+1)
    int32_t num_q_dist = 0;                  // 31 sections with flow-distribution output (+1)
    int32_t num_q_dist_sta = 0;              // 32 flow-distribution stations (+1)
    int32_t num_wsel_obs = 0;                // 33 observed water surfaces (+1)
    int32_t num_wsel_obs_rtc = 0;            // 34 observed-stage rating curves
    int32_t num_p_debris = 0;                // 35 pier-debris sets
    int32_t num_pump = 0;                    // 36 pump stations
    int32_t num_sed_i = 0;                   // 37 sediment parameter sets
    int32_t reserved_38 = 0;                 // 38 not used
    int32_t num_gate_rating_curve = 0;       // 39 gate rating curves
    int32_t reserved_40 = 0;                 // 40 not used
    int32_t num_rule_con = 0;                // 41 rule sets
    int32_t reserved_42 = 0;                 // 42 not used
    int32_t num_rule_pump_con = 0;           // 43 pump-station rule sets
    int32_t num_rule_pump = 0;               // 44 pump trigger rules
    int32_t num_table_var = 0;               // 45 user tables of the rules
    int32_t num_gate_group_con = 0;          // 46 gate-group connections
};

// Running counters of the geometry and rule readers: 35 four-byte integers.
struct total_rec {
    int32_t next_se = 0;                // 1  next free point of se_sta_a/se_el_a
    int32_t next_mann = 0;              // 2  next free entry of mann_sta_a/mann_val_a
    int32_t num_mann_v = 0;             // 3  sections with n varying by elevation
    int32_t num_q_dist = 0;             // 4  sections with flow-distribution output
    int32_t next_q_dist_sta = 0;        // 5  next free entry of q_dist_sta_a
    int32_t num_xs_pier = 0;            // 6  sections with piers
    int32_t num_ib = 0;                 // 7  internal-boundary nodes
    int32_t num_cuv = 0;                // 8  culvert structures
    int32_t num_clvrt = 0;              // 9  culvert groups
    int32_t num_clvrt_tab = 0;          // 10 culvert property tables (shape 9)
    int32_t num_br = 0;                 // 11 bridges
    int32_t num_weir = 0;               // 12 weirs
    int32_t num_i_weir = 0;             // 13 inline structures
    int32_t num_l_weir = 0;             // 14 lateral structures
    int32_t num_gate_group = 0;         // 15 gate groups
    int32_t num_in_rc = 0;              // 16 sections with an inline rating curve
    int32_t num_store = 0;              // 17 storage areas
    int32_t num_conn = 0;               // 18 connections of node types 9 and 10
    int32_t num_rc_conn = 0;            // 19 structures of node types 9 and 11
    int32_t op_pos = 0;                 // 20 running position in the node output record
    int32_t num_xs = 0;                 // 21 cross sections incl. internal sections
    int32_t num_xs_node = 0;            // 22 cross-section nodes
    int32_t num_xs_node_2 = 0;          // 23 cross-section nodes (second counter)
    int32_t num_p_debris = 0;           // 24 pier-debris sets
    int32_t num_pump = 0;               // 25 pump stations
    int32_t num_pump_grp = 0;           // 26 pump groups
    int32_t num_fam_rc = 0;             // 27 families of rating curves
    int32_t num_ib_loc = 0;             // 28 nodes of type 7
    int32_t num_gate_rating_curve = 0;  // 29 gate rating curves
    int32_t num_rule_con = 0;           // 30 rule sets
    int32_t reserved_31 = 0;            // 31 not counted
    int32_t num_rule_pump_con = 0;      // 32 pump stations with rules
    int32_t num_rule_pump = 0;          // 33 pump trigger rules
    int32_t num_table_var = 0;          // 34 user tables of the rules
    int32_t num_lookback = 0;           // 35 rule variables with a history
};

namespace mod_data {

inline constexpr int size_words = 46;
inline constexpr int total_words = 35;

extern size_rec size;    // capacities
extern total_rec total;  // reader counters

// ---- run-wide scalars ----
extern bool is_metric;                 // data and results in metric units
extern float mann_coef;                // constant of Manning's equation (1.48592)
extern float gravity;                  // acceleration of gravity (ft/s2)
extern float grav_2;                   // twice gravity
extern bool is_adj_grav;               // 2D areas use an adjusted gravity
extern int32_t npr;                    // current profile
extern int32_t i;                      // loop index of the allocators (one past the last visited)
extern bool is_1d;                     // the model has a 1D part
extern bool is_1d_only;                // no 2D flow areas
extern bool is_q2d;                    // the model has 2D flow areas
extern bool is_1d_q2d;                 // 2D flow areas together with 1D reaches
extern bool is_q2d_only;               // 2D flow areas only
extern bool is_q2d_sa_only;            // only 2D flow areas and storage areas
extern bool is_no_1d_xsec;             // no 1D cross sections
extern bool is_q1d;                    // finite-volume 1D network (skips the minimum-flow rule)
extern bool is_old_river;              // the lake-outflow regulation structure exists
extern int32_t old_river_node_pt;      // its node number
extern bool is_use_se_data;            // ground lines come from the modifiable store
extern bool is_composite_off;          // composite channel roughness not used
extern bool is_vs;                     // started with a one-character unsteady-file extension
extern bool is_dll;                    // runs as a library inside the host
extern bool is_hydpar_debug;           // diagnostic print of hydraulic properties
extern bool is_skip_qvx_writer;        // no export to the time-series store after the run
extern bool is_skip_hdf_qvx;           // no export from the HDF5 file to the store
// The stability factors are 4-byte reals: the plan header gives reals and every
// structure record that takes them holds reals, so a fraction is kept.
extern float l_weir_stability_exp;     // stability exponent of lateral weir flow
extern float l_gate_stability_exp;     // stability exponent of lateral gate flow
extern float i_weir_stability_exp;     // stability exponent of inline weir flow
extern float i_gate_stability_exp;     // stability exponent of inline gate flow
extern float frac_post_process_stable; // fraction used in post-processor runs
// var_get_misc_max and var_get_misc_num are declared with the rule tables (rules.h).
extern int32_t sftype_sav;             // friction-slope method of the steady profiles
// sstep_i_sav and crit_i_sav (records ss_i, crit_i) are declared in xs_clip.h.
extern int32_t ksumtype_sav[4];        // plan-wide cross-section computation switches

// ---- texts (blank-padded to their widths when written) ----
inline constexpr int op_name_len = 64;
inline constexpr int long_text_len = 511;
extern std::string op_name;        // plan name (64)
extern std::string proj_title;     // project title (511)
extern std::string plan_title;     // plan title (511)
extern std::string short_id;       // plan short identifier (511)
extern std::string name_prj;       // project file name (511)
extern std::string pathname_prj;   // project path and base name (511)
extern std::string pathname_dir;   // project directory (511)
extern std::string fname_bin_op;   // binary computation-level output file (511)
extern std::string hydpar_river_name;     // (16)
extern std::string hydpar_reach_name;     // (16)
extern std::string hydpar_river_station;  // (8)
extern int32_t hydpar_named_node;  // the node whose names the three above take when a message needs them (0: none)

// ---- unit factors (internal US customary -> user's units) and labels ----
extern float si_feet, si_cfs, si_area, si_tons, si_pounds;
extern float s_si_feet, s_si_cfs, s_si_area, s_si_tons, s_si_pounds;
extern std::string si_ch_feet, si_ch_feet_full, si_ch_cfs, si_ch_vel, si_ch_area;  // (16 each)

// Sets the unit factors and labels of the metric system (is_metric true) or
// of US customary units; the s_si_ copies are set only for metric.
void set_unit_factors(bool metric);

// ---- plain packed arrays ----
extern Array2<float> un_bck_log_a;          // (9, num_node) steady log of the initial conditions: 1 flow, 2 WS, 3 critical WS
extern Array1<float> chst_l_a, chst_r_a;    // (num_xs) left/right bank stations of the main channel (ft)
extern Array1<float> mean_river_bed_a;      // (num_xs) reserved
extern Array1<float> se_sta_a, se_el_a;     // (num_se) stations and elevations of all points (ft)
extern Array3<int32_t> se_pt_a;             // (2, 3, num_xs) first point and count per section and set
extern Array3<int32_t> se_pt_ap;            // (2, 2, num_xs_pier) the same for the two lines of each pier set
extern Array1<int32_t> num_se_a;            // (num_xs) number of station-elevation sets
extern Array1<float> mann_sta_a, mann_val_a;  // (num_mann) roughness stations and values
extern Array2<int32_t> mann_pt_a;           // (4, num_xs) first entry, count, kind (0 n, 1 k), mann_v index
extern Array1<bool> is_egcont_a, is_channel_subdivided_a, is_channel_composite_a, is_chst_moved_a;  // (num_xs)
extern Array1<int32_t> in_rc_pt_a;          // (num_xs) index into in_rc_a, 0 for none
extern Array2<float> q_a;                   // (num_q_change, num_prof) flows at flow-change locations (cfs)
extern Array2<int32_t> q_node_a;            // (num_q_change, num_prof) their node numbers, ascending
extern Array1<int32_t> q_num_a;             // (num_prof) number of flow-change locations
extern Array2<float> coef_a;                // (num_coef, 2) contraction and expansion coefficients
extern Array1<int32_t> coef_node_a;         // (num_coef) their node numbers
extern Array2<float> wsel_chg_a;            // (num_wsel_chg, num_prof) water-surface changes
extern Array2<int32_t> wsel_chg_pt_a;       // (num_wsel_chg, 0:num_prof) node number (col 0), kind per profile
extern Array2<int32_t> q_dist_pt_a;         // (5, num_q_dist) flow-distribution output entries
extern Array1<float> q_dist_sta_a;          // (num_q_dist_sta) user-given subdivision stations
extern Array2<int32_t> gate_group_con_a;    // (12, num_gate_group_con) reserved

// Allocates and initialises every array md_init owns from the current `size`
// and sets npr to 1; a second call releases everything first.
void md_init();

}  // namespace mod_data
}  // namespace wep

#include "state/node.h"
#include "state/xs_record.h"
#include "state/xs_clip.h"
#include "state/reach_records.h"
