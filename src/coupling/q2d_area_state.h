// What the set-up and the time loop keep per 2D flow area beside its plan record
// (q2d_area): mesh counts, result arrays of the area in single precision, running extremes,
// internal-flow values and cumulative volumes; and the links of other objects into the
// area that the boundary mapping reads (reach ends, lateral structures, pump stations).
//
//   q2d_area_state        per-area counts, results, extremes and volumes
//   q2d_run_settings      the run switches the set-up reads (time step, warm-up, outputs,
//                         custom flags); q2d_run_settings_from_model() takes them from the
//                         model state
//   q2d_reach_end, q2d_reach_link     a reach with an end joined to a 2D area
//   q2d_outlet_cells      the outlet cells of one barrel, opening, series or curve
//   q2d_lat_link          a lateral structure joined to 2D areas
//   q2d_pump_link         a pump station with an end in a 2D area
//   q2d_store_link        the storage area that a 2D area is: its connections
//   q2d_internal_link     a structure between 2D cells on both sides (q2d_internal_link.h)
//   q2d_links             all of them for one run
//
// Units: ft, s, ft^3/s; volumes ft^3; times of extremes in days. Unset reals: 3.4e38.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/array.h"
#include "coupling/q2d_internal_link.h"

namespace wep {

inline constexpr float q2d_unset = 3.4e38f;

struct q2d_area_state {
    int32_t num_cell = 0;               // cells, virtual cells included
    int32_t num_cell_interior = 0;      // highest cell number with a volume table
    int32_t num_face = 0;
    int32_t num_face_point = 0;
    float dt_sec = 0.0f;                // the run's time step (s)
    bool is_wet = false;                // some cell holds water
    Array1<float> cell_ws_a;            // water surface of each cell (ft)
    Array1<float> cell_depth_a;         // depth of each cell (ft)
    Array1<double> cell_bc_flow_a;      // flow through each boundary or internal-flow cell (ft^3/s)
    Array1<float> cell_ws_max_a, cell_ws_max_time_a;  // running maximum and its time (days)
    Array1<float> cell_ws_min_a, cell_ws_min_time_a;  // running minimum and its time
    Array1<int32_t> cell_max_iter_count_a;            // steps that ended at the limit with the cell worst
    Array1<float> cell_courant_max_a, cell_courant_max_time_a;  // residence-time Courant method
    Array1<float> cell_nonface_flow_a, cell_net_flow_a;         // "HDF_EXTRA"
    Array1<float> face_vel_a;           // face normal velocity (ft/s)
    Array1<float> face_vel_max_a, face_vel_max_time_a, face_vel_min_a, face_vel_min_time_a;
    Array1<float> face_shear_a;         // face bed shear (when the shear output is on)
    Array1<float> face_shear_max_a, face_shear_max_time_a;
    Array1<float> face_courant_max_a, face_courant_max_time_a;  // travel-time Courant method
    Array1<float> face_flow_a;          // face flow ("HDF_EXTRA" or the residence-time method)
    Array1<float> face_ws_a;            // face water surface ("HDF_EXTRA")
    Array1<float> face_vx_a, face_vy_a; // face velocity components (adaptive time step)
    Array1<float> face_dist_a;          // distance between the cell centres of each face; 3.4e38 at a virtual cell
    Array1<float> node_vx_a, node_vy_a; // face-point velocities (face-point output on)
    bool is_face_op = false;            // extra face outputs
    Array2<float> face_op_a;            // (faces, variables)
    int32_t face_op_nface = 0, face_op_nvar = 0;
    Array1<std::string> face_op_name_a; // (64)
    Array1<float> int_flow_a;           // flow into each internal-flow cell, positive into the area
    int32_t num_int_cell = 0;           // internal-flow cells
    Array1<double> lat_face_wk1_a, lat_face_wk2_a;  // work arrays of the flow-form structure faces
    double compute1d_time_beg = q2d_unset, compute1d_time_end = q2d_unset;  // last 1D connection step
    float hdf_ws_max = -q2d_unset, hdf_ws_min = q2d_unset, hdf_net_flow_max = -q2d_unset;
    double vol_in = 0.0, vol_out = 0.0, vol_reach_in = 0.0, vol_reach_out = 0.0;  // ft^3
    bool is_vol_short = false;          // a structure drew more than a cell held in the last solve
    int32_t iter_max = 0;               // largest iteration count of the time step (iterations - 1)
    int32_t err_cell = 0;               // cell of err_max
    double err_max = 0.0;               // trimmed correction of the latest non-converged 2D step (ft)
    int32_t conv_status = 0;            // last 2D step: 0 converged, 1 not, 2 best iterate restored,
                                        // 3 restored and trimmed correction differs, 4 trimmed differs
    float courant_max = 0.0f;           // largest Courant number of the time step
    int32_t courant_max_face = 0;       // its face (travel-time method)
    int32_t courant_max_cell = 0;       // its cell (residence-time method)
    std::vector<std::vector<float>> stage_line_ws_a;  // per stage line: the stage given at each face (ft)
    // read by the 2D result writers (kept by the 2D step)
    float hdf_depth_max = -q2d_unset;   // largest depth written so far to "Depth"
    Array1<int32_t> select_cell_a;      // cells (1-based) whose non-face flow is written
    bool is_shear_suppressed = false;   // the face shear is not recomputed at an output time
    double vol_start = 0.0, vol_end = 0.0;  // volume in the area at the start and at the end (ft^3)
};

struct q2d_run_settings {
    double dt_hours = 0.0;              // the run's time step (h)
    int32_t warmup_steps = 5;           // warm-up time steps
    bool is_initial_restart = false;    // the run starts from a restart file
    bool is_hdf_extra = false;          // custom "HDF_EXTRA"
    bool is_courant_travel_time = false;
    bool is_courant_residence_time = false;
    bool is_adapt_time_step = false;
    bool is_node_x_y = false;           // face-point velocity output
    bool is_shear = true;               // face shear output
    bool is_laplace = false;            // custom "LAPLACE"
    bool is_vel_off = false;            // custom "1D_Q2D_VEL_OFF"
    bool is_q2d_norm = false;           // custom "Q2D_NORM"
    bool is_cell_wsel = false;          // custom "2D_CELL_WSEL": cell (1-based) and water surface
    int32_t cell_wsel_cell = 0;
    float cell_wsel_ws = 0.0f;
    bool is_x_wsel = false, is_y_wsel = false;  // "2D_X_WSEL", "2D_Y_WSEL": coordinate, water surface
    float x_wsel = 0.0f, x_wsel_ws = 0.0f, y_wsel = 0.0f, y_wsel_ws = 0.0f;
    bool is_q2d_wsel = false;           // "Q2D_WSEL": file of cell water surfaces
    std::string q2d_wsel_file;
};
q2d_run_settings q2d_run_settings_from_model();

struct q2d_reach_end {
    bool is_2d = false;                 // the end is joined to a 2D area
    int32_t nqd = 0;                    // that area
    std::vector<int32_t> link_cell;     // its boundary cells
    std::vector<int32_t> link_face;     // its faces, parallel to link_cell
    float q_bc = q2d_unset;             // flow at the end (unset above 1e38)
};

struct q2d_reach_link {
    q2d_reach_end us;                   // upstream end: leaves a 2D area (stage boundary of the area)
    q2d_reach_end ds;                   // downstream end: flows into a 2D area
    bool is_q_ic_user = false;          // a starting flow is given for the reach
    float q_ic_user = 0.0f;
    int32_t node_us = 0;                // node of the first cross section
    int32_t node_ds = 0;                // node of the last cross section
    float us_wsel_warmup = q2d_unset;   // upstream end: base stage of the warm-up blend
    std::vector<float> ds_sta;          // downstream end: stations of its line's face points in the
                                        // end section's stationing (ds.link_cell.size() + 1)
    std::vector<float> ds_q_slice;      // downstream end: flow given to each interval's cell, into the area
    std::vector<float> ds_vel_slice;    // downstream end: the slice velocity given with it
};

struct q2d_outlet_cells {
    bool is_hw = false;                 // the outlet lies on the headwater side, else the tailwater side
    std::vector<int32_t> cells;         // the outlet cells (a count-1 list is empty)
};

struct q2d_lat_link {
    int32_t nqd_hw = 0, nqd_tw = 0;     // 2D areas of the two sides
    bool is_hw_q2d = false, is_tw_q2d = false;
    bool is_q2d_internal = false;       // between cells of one area
    bool is_q2d_stage = false;          // stage form on the tailwater side
    bool is_q2d_vel = false;            // flow-form cells get a flow-and-velocity boundary
    std::vector<int32_t> seg_cell_hw;   // cell of each headwater segment (num_sta_hw - 1)
    std::vector<int32_t> seg_cell_tw;   // cell of each tailwater segment
    // set up at job start for a side on the area boundary: per segment the boundary cell's
    // face and the interior cell across it; the working station of each face point
    std::vector<int32_t> seg_face_hw, seg_face_tw, seg_cell_in_hw, seg_cell_in_tw;
    std::vector<float> sta_fp_hw, sta_fp_tw;
    std::vector<int32_t> cell_tw;       // cells along the tailwater side
    bool is_seg_skip_tw = false;
    std::vector<bool> seg_skip_tw;      // per tailwater segment: left out of the stage cells
    std::vector<q2d_outlet_cells> outlets;  // remote outlets in use, in culvert, gate, series, curve order
    std::string location;               // river, reach and station of its node
};

struct q2d_pump_link {
    bool is_in_2d = false;
    int32_t nqd_in = 0, cell_in = 0;
    bool is_out_2d = false;
    int32_t nqd_out = 0, cell_out = 0;
};

struct q2d_store_link {
    std::vector<int32_t> lat_con;       // lateral structures among its connections (kind 6)
    std::vector<int32_t> hyd_lat;       // structures inside the area
    std::vector<int32_t> lat_stage;     // structures coupled in stage form
    float wsel_ic = q2d_unset;          // initial water surface (unset above 1e38)
    std::string name;                   // (16) storage-area name
};

struct q2d_links {
    std::vector<q2d_reach_link> reaches;  // by reach number - 1
    std::vector<q2d_lat_link> lats;       // by structure number - 1
    std::vector<q2d_pump_link> pumps;     // by station number - 1
    std::vector<q2d_store_link> stores;   // by 2D area number - 1
    std::vector<q2d_internal_link> internals;  // structures with both sides in 2D cells
};

}  // namespace wep
