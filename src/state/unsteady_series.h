// Boundary series of the unsteady run (module mod_un_data, series half): the count
// record size_un, the running counters total_un and the tables of time series.
//
// Records: hydro (boundary hydrographs), hydro_kib (known interior series), reach_un
// (reach-end boundary data and rating curve), hydro_lat (lateral inflows), hydro_ground
// (groundwater interflow), hydro_other (structure and observed series), hydro_old_river,
// zqb (interior series locations).
// Routines:
//   mod_size_un_init()                          counts before num_ics to 0
//   mod_size_un_alloc_{reach_un,zqb,hydro,hydro_kib,hydro_lat,hydro_ground,hydro_other}()
//   mod_hydro_{stage_flow,stage,flow}_alloc(i, n), mod_hydro_kib_*_alloc(i, n)
//   mod_hydro_lat_alloc(i, n), mod_hydro_lat_alloc_length(i, n)
//   mod_hydro_ground_alloc(i, n, m), mod_hydro_other_alloc(i, n)
//   mod_hydro_old_river_alloc(n), mod_reach_rating_alloc(i, n)
//   series_advance(time_a, num_pt, pt_now, t)   the forward-only search position
//   series_interpolate(time_a, val_a, pt_now, t) linear value between pt_now-1 and pt_now
//
// Series times are hours on the simulation clock; values above 1e38 are missing.
#pragma once

#include <cstdint>
#include <string>

#include "core/array.h"

namespace wep {

struct size_un_rec {
    int32_t num_reach = 0;   // reaches; sizes reach_un_a
    int32_t num_zqb = 0;     // interior series locations
    int32_t num_unga = 0;    // ungaged-inflow areas
    int32_t num_hydro = 0;   // boundary hydrographs (hydro_a has one more)
    int32_t num_kib = 0;     // known interior series
    int32_t num_lat = 0;     // lateral inflow series
    int32_t num_ground = 0;  // groundwater interflow series
    int32_t num_other = 0;   // structure and observed series
    int32_t num_ics = 0;     // computational cross sections
};

struct total_un_rec {
    int32_t n_zqb = 0;
    int32_t n_unga = 0;
    int32_t n_hydro = 0;
    int32_t n_kib = 0;
    int32_t n_ground = 0;
    int32_t n_gate_time = 0;
    int32_t num_gate_con = 0;  // gate operation entries used by the gate section (structure blocks, then navigation dams)
};

struct hydro {
    Array1<float> time_a;       // time of each point (h)
    Array1<float> stage_a;      // stage at each point
    Array1<float> flow_a;       // flow (or precipitation depth per hour) at each point
    Array1<float> face1_a;      // 2D boundary line arrays
    Array1<float> face2_a;
    Array1<float> face_flow_a;
    Array1<int32_t> cell_a;     // 2D line: its cells (boundary cells, or the cells of an internal line)
    Array1<float> frac_a;       // 2D line: share of the flow of each cell
    Array1<float> vel_a;        // 2D line: velocity at each cell
    float stage = 0.0f;         // stage at the current step end
    float stage_prev = 0.0f;    // stage of the previous step end
    float flow = 0.0f;          // flow at the current step end
    float flow_prev = 0.0f;
    float flow_change_crit = 0.0f;  // largest flow change per step before slicing
    float time_switch = 0.0f;   // stage-then-flow: time of the change to flow
    int32_t num_pt = 0;
    int32_t num_face = 0;
    int32_t pt_now = 0;         // search position (starts at 2)
    int32_t reach = 0;
    int32_t ics = 0;
    int32_t node = 0;           // node (storage-area number for a storage-area precipitation entry)
    int32_t area_2d = 0;        // 2D area of a 2D line or 2D precipitation
    int32_t bc_line = 0;        // position of the owning line in its area's line array
    int32_t num_cell = 0;       // entries of cell_a
    int32_t slot = 0;
    bool is_stage_now = false;
    bool is_flow_now = false;
    bool is_stage = false;
    bool is_flow = false;
    bool is_stage_flow = false;
    bool is_flow_crit = false;
    bool is_upstream = false;
    bool is_area = false;
    bool is_2d = false;         // a 2D flow or stage line
    bool is_internal = false;   // a 2D flow line of cells inside the area
    bool is_check_tw = false;
    bool is_precip = false;     // step function; 0 past the last time by a third of a step
};

struct hydro_kib {
    Array1<float> time_a, stage_a, flow_a;
    float stage = 0.0f, stage_prev = 0.0f;
    float flow = 0.0f, flow_prev = 0.0f;
    float time_switch = 0.0f;
    int32_t num_pt = 0;
    int32_t pt_now = 0;
    int32_t node = 0;
    bool is_stage_now = false, is_flow_now = false;
    bool is_stage = false, is_flow = false, is_stage_flow = false;
    bool is_ungaged = false;
    bool is_unga = false;       // gage of an ungaged-inflow estimation: imposed while set
    bool is_interior_bc = false;
    bool is_structure = false;
    bool is_active = false;
    bool is_first_missing = false;
};

struct reach_un {
    Array1<float> rating_stage_a, rating_flow_a;  // downstream rating curve
    int32_t num_rating = 0;
    float friction_slope = 0.0f;  // downstream normal-depth slope
    int32_t hydro_us = 0, hydro_ds = 0;
    bool is_us_bnd = false, is_us_store = false, is_ds_bnd = false, is_ds_store = false;
    bool is_us_hydro = false, is_ds_hydro = false;
    bool is_us_stage = false, is_us_flow = false, is_us_stage_flow = false;
    bool is_ds_stage = false, is_ds_flow = false, is_ds_stage_flow = false;
    bool is_ds_normal = false;
    bool is_ds_rating = false;
    bool is_modpuls_reach = false;
    // Finite-volume 1D network: cells at the two ends (reach-end cell, junction cell or 0)
    int32_t nc_us = 0, nc_ds = 0;
};

struct hydro_lat {
    Array1<float> time_a, flow_a;
    Array1<float> length_a;     // per section spanned: reach length received
    float flow = 0.0f, flow_prev = 0.0f;
    float length_total = 0.0f;
    float flow_change_crit = 0.0f;
    int32_t num_pt = 0;
    int32_t num_ics_span = 0;
    int32_t pt_now = 0;
    int32_t node = 0;
    int32_t ics = 0;
    int32_t node_ds = 0;
    int32_t ics_ds = 0;
    int32_t slot = 0;
    bool is_uniform = false;
    bool is_store = false;
    bool is_active = false;
    bool is_length_left = false;
    bool is_flow_crit = false;
    // Estimated series of an ungaged-inflow estimation (times h from the window start, cfs).
    Array1<float> unga_time_a, unga_q_a;
    int32_t num_unga_t = 0;     // values of the estimated series
    bool is_unga = false;       // the inflow is taken from the estimated series
    // Finite-volume 1D network: the cells that receive the inflow
    Array1<int32_t> q1d_cell_a; // uniform inflow: one cell per cross section of its range
    int32_t q1d_cell = 0;       // inflow at one cross section: its cell
};

struct hydro_ground {
    Array1<float> time_a, wsel_a;
    Array1<float> wsel_xs_a, flow_xs_a;
    Array1<float> time2_a, value2_a;
    float wsel = 0.0f;
    float path_length = 0.0f;
    float conductivity = 0.0f;  // per hour
    int32_t num_pt = 0, num_pt2 = 0;
    int32_t pt_now = 0, pt_now2 = 0;
    int32_t store_node = 0;
    int32_t node_us = 0, node_ds = 0;
    int32_t ics_first = 0, ics_last = 0;
    int32_t gw_index = 0;
    bool is_reach = false, is_store = false, is_series2 = false;
    bool is_wsel_xs = false, is_flow_xs = false;
};

struct hydro_other {
    Array1<float> time_a, value_a;
    float value1 = 0.0f, value2 = 0.0f, value3 = 0.0f;  // copies of the value for the structure code
    float value = 0.0f;
    float flow_change_crit = 0.0f;
    int32_t num_pt = 0, pt_now = 0;
    int32_t ics = 0, node = 0;
    bool is_structure = false;
    bool is_observed = false;
    bool is_flow_crit = false;
    std::string name;  // (16)
};

struct hydro_old_river_rec {
    Array1<float> time_a, flow_a, stage_a;
    float flow = 0.0f, stage = 0.0f;
    float time_switch = 0.0f;
    int32_t num_pt = 0, pt_now = 0;
    bool is_flow_now = false, is_stage_now = false;
    bool is_flow = false, is_stage = false, is_stage_flow = false;
};

struct zqb {
    int32_t node = 0;
    int32_t unga = 0;
    int32_t kib = 0;
    int32_t obs = 0;
    bool is_observed = false;
    bool is_ungaged = false;
};

namespace mod_un_data {
extern size_un_rec size_un;
extern total_un_rec total_un;
extern int32_t kib_total, lat_total, lat_user_total, lat_unga_total, inline_lat_ts_total, other_total,
    ground_total;
extern bool is_old_river_hydro;
extern int32_t i;  // module-wide loop counter left by some allocators
extern bool did_old_river_converge;  // true

extern Array1<hydro> hydro_a;
extern Array1<hydro_kib> hydro_kib_a;
extern Array1<reach_un> reach_un_a;
extern bool is_modpuls;  // a plan with Modified Puls reaches (state/ungaged_puls.h)
// Whether reach r is routed by Modified Puls: its rows are the storage equation's, not the
// four-point rows.
inline bool is_modpuls_routed(int32_t r) {
    return is_modpuls && r <= reach_un_a.ubound() && reach_un_a(r).is_modpuls_reach;
}
extern Array1<hydro_lat> hydro_lat_a;
extern Array1<hydro_ground> hydro_ground_a;
extern Array1<hydro_other> hydro_other_a;
extern hydro_old_river_rec hydro_old_river;
extern Array1<zqb> zqb_a;

void mod_size_un_init();
void mod_size_un_alloc_reach_un();
void mod_size_un_alloc_zqb();
void mod_size_un_alloc_hydro();
void mod_size_un_alloc_hydro_kib();
void mod_size_un_alloc_hydro_lat();
void mod_size_un_alloc_hydro_ground();
void mod_size_un_alloc_hydro_other();

void mod_hydro_stage_flow_alloc(int32_t i, int32_t n);
void mod_hydro_stage_alloc(int32_t i, int32_t n);
void mod_hydro_flow_alloc(int32_t i, int32_t n);
void mod_hydro_kib_stage_flow_alloc(int32_t i, int32_t n);
void mod_hydro_kib_stage_alloc(int32_t i, int32_t n);
void mod_hydro_kib_flow_alloc(int32_t i, int32_t n);
void mod_hydro_lat_alloc(int32_t i, int32_t n);
void mod_hydro_lat_alloc_length(int32_t i, int32_t n);
void mod_hydro_ground_alloc(int32_t i, int32_t n, int32_t m);
void mod_hydro_other_alloc(int32_t i, int32_t n);
void mod_hydro_old_river_alloc(int32_t n);
void mod_reach_rating_alloc(int32_t i, int32_t n);
}  // namespace mod_un_data

// Moves the search position pt_now forward for time t: past the point at pt_now when
// t is later, on to the first point later than t, never past num_pt (and never back).
void series_advance(const Array1<float>& time_a, int32_t num_pt, int32_t& pt_now, float t);
// Linear value at t between points pt_now-1 and pt_now (pt_now >= 2); equal times
// give the value at pt_now.
float series_interpolate(const Array1<float>& time_a, const Array1<float>& val_a, int32_t pt_now, float t);

}  // namespace wep
