// Node, run-control and profile records and their accessors.
//
//   node           one computation point in geometry-file order (44 words)
//   job_c          the run-control record (81 words)
//   wsprof         per-section results of the current steady profile (35 words)
//   md_node        node record of node i for the current profile (calls ge_node)
//   ge_node        copy node i, complete its flow, write q and q_prof back
//   md_job_c       save the run-control record into mod_data::job_c_sav
//   ge_job_c       copy a whole run-control record
//   md_wsprf       copy per-section profile records into mod_data::wsprof_ice
//   ge_wsprf       copy num_xs profile records
//   md_read        call the geometry reader the caller names with the totals record
//   wsprof_init    the state of a newly allocated wsprof element
//   encode_/decode_ the byte images of node, job_c and wsprof (steady results file)
//
// Module data: mod_data::node_a, job_c_sav, wsprof, wsprof_ice, q_a, q_node_a, q_num_a;
// read: mod_v_q::is_flow_solve, q_nsec_a (the flows of the split-flow computation).
// Units: lengths in ft, flows in cfs (or the metric units of the plan).
//
// Name map. The readers of the run files describe these records with other names;
// the field names below are the ones to use in code.
//   node:  type -> node_type, type_index -> type_pt, xs_num -> nxs, reach_num -> reach_pt,
//          river -> river_name, reach -> reach_name, rs (text 8) -> rs_text, name -> node_name,
//          val_a -> rs, val_b -> rs_2, node_num -> ns, op_rec -> op_pos, op_rec_us -> op_pos_prev,
//          spec_num -> sp_pt, spec_flag -> is_sp_end, ib_num -> ib_pt, has_pump_link -> is_pump_end,
//          mann_cal_set -> mann_cal_pt, br_ice_flag -> w04, the two work fields -> w23, is_mann_cal
//   job_c: unit_unsteady -> unit_un, num_junc -> num_junction, num_2d -> num_q2d, has_2d -> is_q2d,
//          is_prof_dates -> is_post_processor, is_sed_b -> is_sed_transport,
//          is_sed_later -> is_unsteady_sed, has_lat_struct -> is_lw, has_inline -> is_iw,
//          has_pump -> is_pump, has_spec_flow -> is_conn, is_split_flow -> is_split_opt,
//          is_single_split_flow -> w72, log_level_input -> log_level_in,
//          log_level_detail -> log_level_2, is_subcrt -> is_subcritical, prof_num -> npr,
//          num_mann_flow_geo / _plan -> num_mann_tab_flow_geo / _plan,
//          num_mann_season_geo / _plan -> num_mann_tab_seasonal_geo / _plan,
//          is_mann_flow_geo -> is_mann_tab_flow_geo, is_mann_season_geo / _plan ->
//          is_mann_tab_seasonal_geo / _plan, aux_flag_a -> w29, aux_flag_b -> w78,
//          plan_short -> plan_short (words 79-81)
//          aux_int -> w09 (field 9 of the plan header's run options), run_counter -> w77
//          (cleared by the plan-header reader). The file-set switches is_lib_mode,
//          aux_flag_c, is_no_flow_data, aux_flag_d and the size reader's aux_112, aux_116,
//          aux_212 have no word: they are false/unused in every run of this program, and
//          the readers take their false branches.
#pragma once

#include <cstdint>
#include <string>

#include "core/array.h"
#include "core/markers.h"
// (mod_data.h includes this header; size_rec and total_rec are declared there)

namespace wep {

struct size_rec;
struct total_rec;
struct xs_i;
struct reach;
struct junction;

// Node type codes (node::node_type, and the node type that the connection, result and rule
// records copy from it), with the values the geometry/plan run file gives them.
namespace node_kind {
inline constexpr int32_t cross_section = 1;
inline constexpr int32_t culvert = 2;             // culvert crossing (internal boundary)
inline constexpr int32_t bridge = 3;              // internal boundary
inline constexpr int32_t multiple_opening = 4;    // internal boundary
inline constexpr int32_t inline_structure = 5;
inline constexpr int32_t lateral_structure = 6;
inline constexpr int32_t no_data = 7;             // a location with no records, only counted
inline constexpr int32_t storage_area = 8;        // a storage area or a 2D flow area
inline constexpr int32_t culvert_connection = 9;  // culvert with a specified-flow entry: a storage-area
                                                  // connection through culverts (internal boundary)
inline constexpr int32_t inline_connection = 10;  // inline structure with a specified-flow entry
                                                  // (a storage-area connection when its river is blank)
inline constexpr int32_t inline_htab = 11;        // inline structure computed from hydraulic tables,
                                                  // a family of rating curves (is_htab: the reader
                                                  // turns 5 and 10 into 11)
inline constexpr int32_t pump_station = 12;

// A culvert, bridge or multiple-opening node: the internal boundaries on a reach.
inline constexpr bool is_ib(int32_t t) { return t == culvert || t == bridge || t == multiple_opening; }
// A node with an inline-structure record (mod_data::i_weir_i_a): types 5, 10 and 11.
inline constexpr bool is_inline(int32_t t) {
    return t == inline_structure || t == inline_connection || t == inline_htab;
}
}  // namespace node_kind

// One computation node (44 words; image layout in encode_node).
struct node {
    int32_t node_type = 0;    // 1  type code (node_kind): 1 XS, 2 culvert, 3 bridge, 4 multiple opening,
                              //    5 inline, 6 lateral, 7 no data, 8 storage area, 9-11 connections, 12 pump
    int32_t type_pt = 0;      // 2  index in the table of its kind
    int32_t nxs = 0;          // 3  cross-section number (0 for lateral, storage, pump)
    int32_t w04 = 0;          // 4  reserved
    int32_t ib_pt = 0;        // 5  internal-boundary index (types 2, 3, 4, 9)
    int32_t reach_pt = 0;     // 6  reach number
    int32_t op_pos = 0;       // 7  position in the computation-level output record
    int32_t op_pos_prev = 0;  // 8  position of the preceding non-lateral node
    int32_t sp_pt = 0;        // 9  entry in the split-flow/connection list
    int32_t node_flag = 0;    // 10 flag read with the node
    int32_t ns = 0;           // 11 the node's own number
    int32_t mann_cal_pt = 0;  // 12 roughness-calibration set
    float q = 0.0f;           // 13 flow of the current profile as computed (cfs)
    float len_lob = 0.0f;     // 14 reach length to the next node, left overbank (ft)
    float len_ch = 0.0f;      // 15 the same, main channel (ft)
    float len_rob = 0.0f;     // 16 the same, right overbank (ft)
    float q_prof = 0.0f;      // 17 flow of the current profile as given (cfs)
    int32_t w18 = 0;          // 18 reserved
    double rs = 0.0;          // 19-20 river station as a number
    double rs_2 = 0.0;        // 21-22 a second number read with the node
    int32_t w23 = 0;          // 23 reserved
    bool is_sp_end = false;   // 24 connection structure or one of its two end nodes
    bool is_pump_end = false; // 25 joined by a pump station
    bool is_lw_end = false;   // 26 connection node of a lateral structure
    bool is_mann_cal = false; // 27 belongs to a roughness-calibration set
    int32_t w28 = 0, w29 = 0, w30 = 0;  // 28-30 reserved
    std::string river_name;   // 31-34 text 16
    std::string reach_name;   // 35-38 text 16
    std::string rs_text;      // 39-40 text 8
    std::string node_name;    // 41-44 text 16
};

struct steady_writers;
struct plan_reading;
struct sed_result_writers;
namespace movable_bed_links {
struct sed_calls;
}

// The run-control record (81 words). Unnamed words carry their word number.
struct job_c {
    int32_t log_level = 0;          // 1
    int32_t log_level_2 = 0;        // 2
    int32_t log_level_in = 0;       // 3
    int32_t unit_log = 0;           // 4  9 with a log file, else 6
    int32_t unit_out = 0;           // 5  16
    int32_t w06 = 0;                // 6
    int32_t unit_geo = 0;           // 7  51
    int32_t unit_un = 0;            // 8  39
    int32_t w09 = 0;                // 9
    int32_t w10 = 0;                // 10
    int32_t w11 = 0;                // 11
    int32_t num_reach = 0;          // 12
    int32_t num_prof = 0;           // 13
    int32_t num_junction = 0;       // 14
    int32_t num_coef = 0;           // 15
    int32_t num_node = 0;           // 16
    int32_t num_xs = 0;             // 17
    int32_t num_xs_pier = 0;        // 18
    int32_t num_ib = 0;             // 19
    int32_t num_br = 0;             // 20
    int32_t num_l_weir = 0;         // 21
    int32_t num_i_weir = 0;         // 22
    int32_t num_store = 0;          // 23
    int32_t w24 = 0;                // 24 used by the sediment readers
    int32_t num_mann_tab_flow_geo = 0;      // 25
    int32_t num_mann_tab_flow_plan = 0;     // 26
    int32_t num_mann_tab_seasonal_geo = 0;  // 27
    int32_t num_mann_tab_seasonal_plan = 0; // 28
    int32_t w29 = 0;                // 29 set to 1 by the first read
    int32_t num_rule_set = 0;       // 30
    int32_t num_mann_cal = 0;       // 31
    int32_t op_head_len = 0;        // 32
    int32_t op_rec_len = 0;         // 33
    int32_t w34 = 0;                // 34
    int32_t num_levee_breach = 0;   // 35
    int32_t first_xs_node = 0;      // 36
    int32_t npr = 0;                // 37 current profile
    int32_t year = 0;               // 38
    int32_t month = 0;              // 39
    int32_t day = 0;                // 40
    int32_t num_q2d = 0;            // 41 storage areas that are 2D flow areas
    float hour_start = 0.0f;        // 42 start time of the window (hours of the day)
    bool is_htab = false;           // 43
    bool is_subcritical = false;    // 44
    bool is_mixflow = false;        // 45
    int32_t w46 = 0;                // 46
    int32_t w47 = 0;                // 47
    bool is_mann_tab_flow_geo = false;      // 48
    bool is_mann_tab_flow_plan = false;     // 49
    bool is_mann_tab_seasonal_geo = false;  // 50
    bool is_mann_tab_seasonal_plan = false; // 51
    bool is_encr = false;           // 52
    bool is_steady = false;         // 53
    bool is_hdf_steady = false;     // 54
    bool is_preprocessor = false;   // 55
    bool is_unsteady = false;       // 56
    bool is_not_unsteady_sed = false; // 57
    bool is_unsteady_sed = false;   // 58
    bool is_icond = false;          // 59
    bool is_sed = false;            // 60
    bool is_sed_transport = false;  // 61
    bool is_quasi_steady_sed = false; // 62
    bool is_q2d = false;            // 63
    bool is_s2d = false;            // 64
    bool w65 = false;               // 65 set by the unsteady header reader (gate refresh)
    bool is_lw = false;             // 66
    bool is_iw = false;             // 67
    bool is_pump = false;           // 68
    bool is_conn = false;           // 69
    bool w70 = false;               // 70
    bool is_split_opt = false;      // 71
    bool w72 = false;               // 72 true while at most one location asks for split optimisation
    bool w73 = false;               // 73 set by the roughness-calibration reader
    bool is_post_processor = false; // 74
    bool is_split_opt_done = false; // 75
    bool w76 = false;               // 76
    int32_t w77 = 0;                // 77
    bool w78 = false;               // 78 read by the first read and cleared
    std::string plan_short;         // 79-81 first 12 characters of the plan name
    // Not part of the record's image: the steady results file's writers that the routines
    // taking this record reach (hydraulics/steady_output.h); nullptr: nothing written.
    const steady_writers* writers = nullptr;
    // Not part of the record's image either: the calls of the plan's readers into the
    // layers above input (input/plan_reading.h); nullptr: the files alone are read.
    const plan_reading* reading = nullptr;
    // Nor is this: the sediment results' writers of the result file
    // (output/hdf_layout_hooks.h); nullptr: no sediment results are written.
    const sed_result_writers* sed_results = nullptr;
    // Nor this: the movable-bed step's calls into the sediment model
    // (hydraulics/movable_bed_links.h); nullptr: a model without sediment data.
    const movable_bed_links::sed_calls* movable_bed = nullptr;
};

// Per-section results of the current steady profile (35 words).
struct wsprof {
    float wsel_sub = 0.0f;          // 1  WS of the subcritical solution (ft)
    float sf_sub = 0.0f;            // 2  specific force of the subcritical solution
    bool is_crit_sub = false;       // 3
    float wsel_sup = 0.0f;          // 4  WS of the supercritical solution
    float sf_sup = 0.0f;            // 5
    bool is_crit_sup = false;       // 6
    float ice_area[4] = {};         // 7-10 total, LOB, channel, ROB (ft2)
    float ice_thick[4] = {};        // 11-14 copy of ice_i words 1-4
    float ice_n[4] = {};            // 15-18 copy of ice_i words 5-8
    float ice_dws = 0.0f;           // 19
    float ice_dthick = 0.0f;        // 20
    bool is_ice_res = false;        // 21 the section has ice results in this profile
    bool is_ice_max_reps = false;   // 22
    bool is_ice_unsettled = false;  // 23
    bool is_ice_vel_limit = false;  // 24
    bool is_ice_min_thick = false;  // 25
    bool is_ice_trials = false;     // 26
    float wsel = 0.0f;              // 27 WS of the current profile; undefined until computed
    float egl = 0.0f;               // 28 energy grade elevation
    float wsel_prof1 = 0.0f;        // 29
    float egl_prof1 = 0.0f;         // 30
    int32_t npr_last = 0;           // 31
    bool is_sup_control = false;    // 32 (element 1 only)
    bool is_sup_found = false;      // 33 (element 1 only)
    bool is_sub_result = false;     // 34
    bool is_internal = false;       // 35
};

// Image sizes in bytes.
inline constexpr std::size_t node_bytes = 44 * 4;
inline constexpr std::size_t job_c_bytes = 81 * 4;
inline constexpr std::size_t wsprof_bytes = 35 * 4;

void encode_node(uint8_t* p, const node& r);
node decode_node(const uint8_t* p);
void encode_job_c(uint8_t* p, const job_c& r);
job_c decode_job_c(const uint8_t* p);
void encode_wsprof(uint8_t* p, const wsprof& r);
wsprof decode_wsprof(const uint8_t* p);

// The 4-byte real with bits 7F7FFFFD: two steps below the largest finite value.
float wsprof_init_value();
// Sets a wsprof element to the state md_init_reach_j_ws gives it.
void wsprof_init(wsprof& w);

namespace mod_data {
extern Array1<::wep::node> node_a;        // (num_node) the computation nodes
extern ::wep::job_c job_c_sav;            // saved copy of the run-control record
extern Array1<::wep::wsprof> wsprof;      // (num_xs) results of the current profile
extern Array1<::wep::wsprof> wsprof_ice;  // (num_xs) ice results of the steady profile
}  // namespace mod_data

// Node record of node i for the current profile mod_data::npr.
void md_node(int32_t i, node& nd);
// Flow of node i for the current profile (md_node); 0 for a number outside the node table.
float md_node_flow(int32_t i);
// Completion of node i: flow look-up, split-flow override, minimum flow,
// supercritical length borrowing; writes q and q_prof back into node_a(i).
// q_col / q_node_col are the columns of the profile (num_q entries used).
void ge_node(const size_rec& sz, int32_t i, const job_c& jc, Array1<node>& node_a, int32_t num_q,
             const float* q_col, const int32_t* q_node_col, node& nd);
void md_job_c(const job_c& jc);
void ge_job_c(const job_c& from, job_c& to);
void md_wsprf(const Array1<wsprof>& profile_records);
void ge_wsprf(const job_c& jc, const Array1<wsprof>& from, Array1<wsprof>& to);
// The geometry reader readin(job_c, reach, junction, total), which lives above this layer.
using geometry_reader = void (*)(job_c&, Array1<reach>&, Array1<junction>&, total_rec&);
void md_read(job_c& jc, Array1<reach>& reaches, Array1<junction>& junctions, geometry_reader reader);
// Lowest-point record of the working ground line (se_elmin over the whole range); a plain
// section's summary is taken again from its last one while its ground points and bank
// stations are bit for bit the same.
void elmn_sav(xs_i& xs);

}  // namespace wep
