// Settings, output clock, output blocks and result buffers of the HDF5 results
// (module mod_hdf_output).
//
// Records:
//   hdf_c_rec    the output clock (one instance mod_hdf_output::hdf_c)
//   ob_window    one output window of a block
//   ob_struc, ob_pump, ob_rule_set, ob_q2d_bc, ob_q2d   entries of a block's object lists
//   ob           one output block (group under "Output Blocks"), element of ob_a
//   q_dist_tab   flow-distribution table of one cross section (read from the plan file)
// Routines:
//   mod_hdf_ob_init(n)                  rebuilds ob_a with hdf_c.num_ob empty blocks (n unused)
//   mod_hdf_ob_node_norm_pt_init(b, n), mod_hdf_ob_store_pt_init, mod_hdf_ob_store_con,
//   mod_hdf_ob_lat_pt_init, mod_hdf_ob_lat_init, mod_hdf_ob_i_weir_pt_init,
//   mod_hdf_ob_i_weir_init, mod_hdf_ob_pump_pt_init, mod_hdf_ob_pump_init,
//   mod_hdf_ob_gw_pt_init, mod_hdf_ob_rule_set_init
//                                       one list of block b with max(n, 0) entries
//   mod_hdf_un_real_init()              unsteady buffers sized from hdf_c
//   mod_hdf_sn_real_init(is_encr)       steady buffers sized from hdf_c
//   mod_hdf_q2d_real_init()             the 2D variable table and the 2D buffers sized
//                                       from hdf_c (released first when allocated)
//   mod_hdf_output_reset()              every setting and table to its start value (tests)
//
// The result-file and plan-file paths live in the run's file set (file_set::names
// .hdf_filename, .hdf_in_filename) and is_hdf5_file_overwrite in file_set.
// Times are hours from the start of the simulation window unless a field says otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/array.h"

namespace wep {

// The output clock.
struct hdf_c_rec {
    double time = 0.0;            // time of the output being written (h; negative in warm-up)
    double dt = 0.0;              // current time step (h)
    int32_t num_ob = 0;           // output blocks (extent of ob_a)
    int32_t num_node = 0;         // nodes of the network
    int32_t num_xs = 0;           // cross sections of the unsteady network
    int32_t num_sn_seg = 0;       // steady node segments
    int32_t num_xs_total = 0;     // cross sections of the model
    int32_t num_sn_var = 0;       // steady variable slots
    int32_t num_sn_seg_var = 0;   // steady node-segment variables
    int32_t num_un_var = 0;       // unsteady cross-section variables
    int32_t num_sed_real_var = 0, num_sed_class = 0, num_sed_gr_var = 0, num_sed_node = 0;
    int32_t num_q2d_var = 0, num_q2d_cell = 0, num_q2d_node = 0, num_q2d_face = 0;
    bool is_qvx = false;          // results exported to the time-series store after the run
    bool is_sed_ly = false;       // the next output call writes the sediment bed-layer output
    bool is_time_stamp = false;   // blocks get time-date stamp datasets
    bool is_time_stamp_ms = false;  // stamps carry milliseconds
    std::string ch_stamp = std::string(18, ' ');     // date-time stamp of the output time
    std::string ch_stamp_ms = std::string(22, ' ');  // the same with milliseconds
};

// One output window (h).
struct ob_window {
    double time_last = 0.0;       // last output; -3.4e38 after the layout
    double time_next = 0.0;       // next output within the window
    double time_start = 0.0;
    double time_end = 0.0;
    double interval = 0.0;        // above 600 (and below 1e38): one output per calendar month
};

// Entry of a block's lateral- or inline-structure list (filled by the layout writer).
struct ob_struc {
    int32_t num_var = 0;          // variables written for the structure
    int32_t num_gate = 0;         // gate groups
    int32_t num_cuv = 0;          // culvert groups
    int32_t is_gate = 0, is_cuv = 0, is_breach = 0;  // logicals as 4-byte words
};

// Entry of a block's pump-station list.
struct ob_pump {
    int32_t num_var = 0;
    int32_t num_pump_unit = 0;
    int32_t is_pump = 0;
};

// Entry of a block's rule-set list.
struct ob_rule_set {
    int32_t num_rule = 0;         // rules of the rule set
    int32_t rule_set = 0;         // number of the rule set
};

// One boundary line of a 2D area in a block: area number and slot.
struct ob_q2d_bc {
    int32_t area = 0;
    int32_t nslot = 0;
};

// One 2D area of a block.
struct ob_q2d {
    int32_t area = 0;             // index into mod_q2d::q2d_area_a
    int32_t num_cell = 0, num_node = 0, num_face = 0;
    bool is_write_area = false;
    bool is_norm = false, is_rc = false, is_flow = false, is_stage = false;
    int32_t num_norm = 0, num_rc = 0, num_flow = 0, num_stage = 0;
    Array1<ob_q2d_bc> norm_a, rc_a, flow_a, stage_a;
};

// One output block.
struct ob {
    // clock and rows
    std::array<ob_window, 2> window{};  // second window only with "HDF_WINDOW"
    int32_t row = 0;              // rows written
    int32_t num_times = 0;        // planned output times
    int32_t num_times_read = 0;   // export: output times read back
    int32_t row_max = 0;          // largest row reached
    int32_t row_time0 = 0;        // row of the first output at or after time 0
    int32_t num_window = 0;       // windows in use (1 or 2)
    double time_base = 0.0;       // export: reference time
    Array1<double> time_a;        // export: output times read back (days)
    Array1<double> time_qvx_a;    // export: regular times of the store series
    bool is_write_every = false;  // write at every computation step
    bool is_write_first = false;  // write when the caller forces it
    bool is_write = false;        // output due now
    bool is_write_warmup = false; // write also at negative times
    bool is_last = false;         // the run's last output call is under way
    bool is_time_series = false;  // the block writes time series
    std::string date_start;       // (9) ddMMMyyyy of the series start
    std::string ch_time_start;    // (4) hhmm of the series start
    // object lists and counts
    Array1<int32_t> node_norm_pt_a, br_pt_a, store_pt_a, lat_pt_a, i_weir_pt_a, spec_con9_pt_a, pump_pt_a, gw_pt_a;
    int32_t num_node_norm = 0, num_br = 0, num_store = 0, num_lat = 0, num_i_weir = 0, num_spec_con9 = 0,
            num_pump = 0, num_gw = 0;
    int32_t num_veg = 0;
    // steady part
    int32_t num_sn_var = 0;
    std::array<int32_t, 40> sn_var_a{};
    int32_t num_sn_node = 0;
    int32_t num_sn_seg = 0;
    bool is_sn_node_seg = false;
    bool is_sn_real = false;
    bool is_ib = false;
    bool is_encr = false;
    // sediment part (settings filled by the sediment registration)
    bool is_sed_xs = false;
    bool is_sed_se = false;
    // unsteady part
    bool is_vel_total = false;
    bool is_vel_channel = false;
    bool is_q_cum = false;
    bool is_max_min = false;
    bool is_un_real = false;
    bool is_summary = false;
    bool is_un_ib = false;
    bool is_rules = false;
    // structure part
    int32_t num_store_con = 0;
    Array1<int32_t> store_con_a;  // per storage area of store_pt_a: its connections
    bool is_store_var = false, is_store_con = false;
    bool is_lat_flow_hw = false, is_lat_gate = false, is_lat_cuv = false, is_lat_hw_tw = false,
         is_lat_xs_hyd = false;
    Array1<ob_struc> lat_a;
    bool is_i_weir_gate = false, is_i_weir_cuv = false;
    Array1<ob_struc> i_weir_a;
    Array1<ob_pump> pump_a;
    bool is_fam_br = false, is_fam_store = false, is_fam_lat = false, is_fam_i_weir = false,
         is_fam_spec_con9 = false, is_fam_pump = false, is_fam_gw = false, is_fam_veg = false;
    Array1<ob_rule_set> rule_set_a;
    int32_t num_rule_set = 0;
    Array1<ob_q2d> q2d_a;
    int32_t num_q2d = 0;
    // kind, name and export
    bool is_steady = false;
    bool is_sed = false;
    bool is_unsteady = false;
    bool is_q2d = false;
    bool is_sed_q2d = false;
    bool is_qvx_hydro = false;
    bool is_qvx_prof = false;
    bool is_blf = false;          // export: the block's profiles append their E parts to the .blf file
    bool is_skip_qvx = false;
    std::string name;             // (32) group name under "Output Blocks"
    std::string qvx_e_part;       // (64)
    std::string qvx_f_part;       // (64)
};

// Flow-distribution table of one cross section: velocity per unit flow at each station
// for a few water-surface elevations.
// Its values sit in one block (one allocation per section): the s stations, the w
// elevations, then the s x w factors, level by level.
struct q_dist_tab {
    int32_t num_station = 0;      // stations s
    int32_t num_ws = 0;           // water surfaces w
    int32_t np = 0;               // search position (starts at 2)
    Array1<float> val_a;          // (s + w + s w) stations, elevations, factors

    // s stations and w levels, every value zero (what was held is discarded)
    void shape(int32_t s, int32_t w) {
        num_station = s;
        num_ws = w;
        val_a.allocate(static_cast<long>(s) + w + static_cast<long>(s) * w);
    }
    float& station(long k) { return val_a(k); }                               // k in 1..s
    float station(long k) const { return val_a(k); }
    float& ws(long j) { return val_a(num_station + j); }                      // j in 1..w
    float ws(long j) const { return val_a(num_station + j); }
    float& vel_factor(long k, long j) { return val_a(num_station + num_ws + (j - 1) * num_station + k); }
    float vel_factor(long k, long j) const { return val_a(num_station + num_ws + (j - 1) * num_station + k); }
};

namespace mod_hdf_output {

inline constexpr int ob_name_len = 32;

// settings
extern bool is_use_hdf5;
extern int32_t hdf_compression;       // deflate level, at least 1
extern float hdf_chunk_size;          // chunk budget (millions of bytes)
extern int32_t hdf_chunk_time;        // preferred rows per chunk
extern int32_t hdf_chunk_space;       // column parts of a row
extern bool hdf_is_use_max_chunk_time;
extern bool is_hdf_warmup;            // base block writes during warm-up too
extern bool is_hdf_flush;             // flush the file after each output
extern bool is_hdf_write_every;       // base block writes every computation step
extern bool is_hdf_hydro_interval;    // base block window from hdf_hydro_output
extern double hdf_hydro_output;       // base block interval (h); 3.4e38 "Max Profile"
extern double hdf_detailed_output;    // profile export block interval (h)
extern int32_t hdf_julian_start;      // Julian day of the window start
extern double hdf_hr_start;           // hour of the day of the window start
extern bool is_hdf_write_vel_distr_fly;  // "FLOW_DISTR"
extern bool is_use_hdf5_sed;
extern bool is_hw_tw_intersection;
extern bool is_un_iter;               // results per iteration
extern float hdf_un_wsel_min, hdf_un_wsel_min_prev, hdf_un_flow_min, hdf_un_flow_min_prev;
extern float hdf_un_wsel_max, hdf_un_wsel_max_prev, hdf_un_flow_max, hdf_un_flow_max_prev;

// clock and blocks
extern hdf_c_rec hdf_c;
extern Array1<ob> ob_a;

// buffers
extern Array2<float> hdf_un_real_a;          // (num_node, num_un_var)
extern Array2<std::string> hdf_un_real_name_a;  // (2, num_un_var) name, units (32 each)
extern Array2<float> hdf_flow_distr_a;       // (45, num_node or num_xs)
extern Array2<float> hdf_sn_real_a;          // (num_sn_var, num_xs_total)
extern Array2<float> hdf_sn_real_ob_a;       // (num_node, num_sn_var)
extern Array2<std::string> hdf_sn_real_name_a;  // (2, num_sn_var)
extern Array1<float> hdf_sn_real_wsel, hdf_sn_real_q, hdf_sn_real_top_width, hdf_sn_real_flow_area,
    hdf_sn_real_total_area, hdf_sn_real_conveyance;  // (num_xs)
extern Array1<float> hdf_sn_encr_sta_l_a, hdf_sn_encr_sta_r_a;  // (num_xs) with encroachments
// The 2D variable table, (2, num_q2d_var): name and units (32 each), and the 2D buffers,
// sized by the 2D area registered last: cells (values, depths), faces (velocities) and
// face points (velocity components).
extern Array2<std::string> hdf_q2d_real_name_a;
extern Array1<float> hdf_q2d_real_a, hdf_q2d_real_depth_a;        // (num_q2d_cell)
extern Array1<float> hdf_q2d_real_face_vel_a;                     // (num_q2d_face)
extern Array1<float> hdf_q2d_real_node_u_a, hdf_q2d_real_node_v_a;  // (num_q2d_node)

// flow-distribution tables read from the plan file
extern Array1<q_dist_tab> hdf_q_dist_a;      // per cross section with a table
extern int32_t hdf_q_dist_num_sta_max;       // largest station count S
extern Array2<float> hdf_q_dist_vel_max_a;   // (S, c) largest velocity reached
extern Array2<float> hdf_q_dist_vel_min_a;   // (S, c) smallest velocity reached

void mod_hdf_ob_init(int32_t n);
void mod_hdf_ob_node_norm_pt_init(int32_t block, int32_t n);
void mod_hdf_ob_store_pt_init(int32_t block, int32_t n);
void mod_hdf_ob_store_con(int32_t block, int32_t n);
void mod_hdf_ob_lat_pt_init(int32_t block, int32_t n);
void mod_hdf_ob_lat_init(int32_t block, int32_t n);
void mod_hdf_ob_i_weir_pt_init(int32_t block, int32_t n);
void mod_hdf_ob_i_weir_init(int32_t block, int32_t n);
void mod_hdf_ob_pump_pt_init(int32_t block, int32_t n);
void mod_hdf_ob_pump_init(int32_t block, int32_t n);
void mod_hdf_ob_gw_pt_init(int32_t block, int32_t n);
void mod_hdf_ob_rule_set_init(int32_t block, int32_t n);
void mod_hdf_un_real_init();
void mod_hdf_sn_real_init(bool is_encr);
void mod_hdf_q2d_real_init();

void mod_hdf_output_reset();

}  // namespace mod_hdf_output
}  // namespace wep
