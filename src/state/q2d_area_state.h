// What the run keeps per 2D flow area beside its plan record (q2d_area): mesh counts, the
// area's result arrays in single precision, running extremes with their times, internal-flow
// values, the diagnostics of the latest 2D step and cumulative volumes. The 2D step fills it;
// the result writers read the arrays, extremes and volumes, and keep in it the extremes of
// the rows they wrote.
//
//   q2d_area_state        per-area counts, results, extremes, diagnostics and volumes
//   q2d_unset             the unset real (3.4e38)
//
// Units: ft, s, ft^3/s; volumes ft^3; times of extremes in days. Unset reals: 3.4e38.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/markers.h"

namespace wep {

inline constexpr float q2d_unset = undefined;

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
    // the step's own books (q2d_step_books): the water in the area and the volumes passed in
    // (vol_in + vol_reach_in) and out (vol_out + vol_reach_out) when the step's solve began
    double books_vol_beg = q2d_unset, books_in_beg = 0.0, books_out_beg = 0.0;  // ft^3
    bool is_books_reported = false;     // a step that made or lost water was reported
};

}  // namespace wep
