// Records of the 2D flow areas (module mod_q2d) and the 1D/2D re-iteration settings
// (module mod_redo), filled by the plan HDF5 reader.
//
//   q2d_bc_flow    a flow line of an area (along its boundary faces, or a line of cells
//                  inside it), or the area's precipitation slot
//   q2d_bc_stage   a stage line (boundary faces)
//   q2d_bc_nd      a normal-depth line (boundary faces)
//   q2d_bc_rc      a rating-curve line (boundary faces)
//   q2d_area       one 2D area: run parameters and its lines
//   q2d_solver_control   the solver controls of one area, derived from its run parameters
//   mod_q2d::q2d_area_a(k), solver_control_a(k), name_a(k)   per area k = 1..num_q2d
//
// Units: elevations, stages and lengths in ft, flows in cfs, times in hours. Cell and
// face numbers are the mesh's 1-based numbers.
#pragma once

#include <cstdint>
#include <string>

#include "core/array.h"
#include "core/markers.h"

namespace wep {

struct q2d_bc_flow {
    Array1<int32_t> cell_a;       // external line: boundary cell behind each face; internal: each cell
    Array1<int32_t> face_a;       // external line: mesh face of each segment
    int32_t num = 0;              // faces (external) or cells (internal); 0 in the precipitation slot
    int32_t nh_pt = 0;            // hydrograph of the line in mod_un_data::hydro_a
    Array1<float> cell_z_a;       // bottom elevation of each cell of cell_a
    Array1<float> val_a;          // per-face flows of the step code
    Array1<float> len_frac_a;     // internal line: share of the line's length on each cell
    Array1<float> face_frac_a;    // external line: the plan's face fractions
    float eg_slope = 0.0f;        // energy slope for sharing the flow among faces (0.1 by default)
    float wsel = 0.0f;            // last water surface of the sharing; -3.4e38 after reading
    float wsel_prev = 0.0f;
    double min_cell_z = 0.0;      // lowest of cell_z_a; 3.4e38 without cells
    double work1 = 0.0, work2 = 0.0;
    bool is_eg_slope = false;     // 0 < eg_slope < 1e38
    float work3 = 0.0f;
    Array1<float> ws_a;           // water surface of the cell at each entry, taken at job start
    Array1<double> precip_q_a;    // precipitation slot: per-cell work values (per internal-flow cell)
    Array1<double> share_k_a;     // work of the flow sharing: conveyance of each face (sized once)
    Array1<double> share_area_a;  // work of the flow sharing: flow area of each face (sized once)
    bool is_check_tw = false;     // "Check TW Stage" is "True"
    bool is_precip = false;       // the area's precipitation slot
    bool is_internal = false;     // a line of cells inside the area
    std::string name;             // (64) line name; "<area> Precipitation" in the precipitation slot
};

struct q2d_bc_stage {
    Array1<int32_t> cell_a;       // boundary cell behind each face
    Array1<int32_t> face_a;
    int32_t num = 0;
    int32_t nh_pt = 0;
    Array1<float> cell_z_a;
    Array1<float> val_a;
    double work1 = 0.0, work2 = 0.0;
    bool is_use_initial_stage = false;
    std::string name;             // (64)
};

struct q2d_bc_nd {
    Array1<int32_t> cell_a;
    Array1<int32_t> face_a;
    int32_t num = 0;
    float slope = 0.0f;           // normal-depth slope as the plan gives it
    Array1<float> cell_z_a;
    Array1<float> val_a;
    Array1<float> ws_a;           // water surface of each boundary cell, taken at job start
    int32_t low_cell_pos = 0;     // position of the boundary cell with the lowest bottom
    double work1 = 0.0, work2 = 0.0;
    std::string name;             // (64)
};

struct q2d_bc_rc {
    Array1<int32_t> cell_a;       // boundary cell behind each face
    Array1<int32_t> face_a;
    Array1<float> cell_z_a;       // bottom elevation of the interior cell next to each boundary cell
    Array1<float> val_a;
    Array1<float> ws_a;           // water surface of each boundary cell, taken at job start
    int32_t low_cell_pos = 0;     // position of the boundary cell with the lowest bottom
    int32_t num = 0;
    Array1<float> stage_a;        // rating curve, in the plan's order
    Array1<float> flow_a;         // the first flow is 0
    int32_t num_pts = 0;
    double min_cell_z = 0.0;      // lowest bottom elevation of the boundary cells
    double work1 = 0.0, work2 = 0.0;
    std::string name;             // (64)
};

struct q2d_area {
    // boundary lines by kind; bc_hydro_a holds the flow lines and then the precipitation slot
    Array1<q2d_bc_nd> bc_nd_a;
    Array1<q2d_bc_rc> bc_rc_a;
    Array1<q2d_bc_flow> bc_hydro_a;
    Array1<q2d_bc_stage> bc_stage_a;
    int32_t nqd = 0;              // the area's number
    int32_t nst = 0;              // its storage area
    Array1<int32_t> reach_con_a;  // reaches whose ends are linked to the area
    int32_t num_nd = 0, num_rc = 0, num_hydro = 0, num_stage = 0;
    int32_t num_reach_con = 0;
    bool is_bc_nd = false, is_bc_rc = false, is_bc_hydro = false, is_bc_stage = false;
    std::string name;             // (64) storage-area name, blank-padded
    // run parameters
    bool is_momentum = false;     // shallow-water equations; false: diffusion wave
    int32_t max_iter = 0;
    double theta = 0.0, theta_warmup = 0.0;
    int32_t num_slice = 0;
    bool is_slice = false;
    double ws_tol = 0.0;          // ft
    double vol_tol = 0.0;         // ft
    float icond_hours = 0.0f;     // initial-conditions ramp-up, hours
    bool is_icond = false;
    float bc_ramp_frac = 0.0f;
    double mix_coef = 0.0;
    double latitude = 0.0;        // degrees; 0: no Coriolis term
    bool is_vol_check = false;
    // running extremes of the written result rows
    float max_wsel = -undefined, max_depth = -undefined, min_wsel = undefined;
};

// Solver controls of one area.
struct q2d_solver_control {
    int32_t equation_set = 0;     // 1 diffusion wave, 2 shallow water
    int32_t init_type = 0;        // 1
    int32_t output_type = 0;      // 2 face normal velocities; 4 also face and face-point vectors
    double theta = 0.0;           // the warm-up weighting to start with
    double inner_tol = 0.0;       // volume tolerance
    double outer_tol = 0.0;       // water-surface tolerance
    int32_t max_iter = 0;         // the area's limit + 1
    bool is_outer_check = false;
    bool is_partial_grid = false;
    int32_t num_threads = 0;
    double latitude = 0.0;
    double mix_long = 0.0, mix_trans = 0.0;
};

namespace mod_q2d {
extern Array1<q2d_area> q2d_area_a;
extern Array1<q2d_solver_control> solver_control_a;
extern Array1<std::string> name_a;                // (16) storage-area name of each area
extern bool is_multi_parallel;                    // areas solved side by side (false)
extern int32_t multi_nthreads;                    // threads over the areas (1)
}  // namespace mod_q2d

namespace mod_redo {
extern int32_t redo_1d_2d_iter_max;
extern float redo_1d_2d_wsel_tol;                 // ft
extern float redo_1d_2d_q_tol;                    // fraction
extern float redo_1d_2d_q_min_tol;                // cfs
extern bool is_redo_any, is_redo_1d_2d_any, is_redo_1d_2d_iter_any, is_redo_1d_2d_dry_any;
extern bool is_redo_in_progress;                 // the redo passes of a step are running
extern bool is_redo_last_pass;                   // the pass at the iteration limit, which the step keeps
extern bool is_redo_final;                       // the pass is the redo's last (never set)
extern bool is_redo_pass_river_converged;        // the river's solve of the latest pass converged
// The redo passes of the current step (the 1D/2D comparison and its results).
extern bool is_redo_base_step_in_progress;  // no redo pass has started in the step
extern bool is_redo_1d_2d;                  // a connection disagreed at the first comparison
extern bool is_redo_1d, is_redo_2d;         // a redo pass solves the 1D network / the 2D areas
extern bool is_redo_q2d_restart;            // a redo 2D solve starts from the step-start copies
extern bool is_redo_1d_2d_converged;        // every compared connection agrees
extern int32_t redo_1d_2d_iter;             // pass number of the step (0: first comparison)
extern float redo_q_err, redo_q_err_ratio;  // largest flow disagreement of the pass and its ratio
extern int32_t node_q_err;
extern float redo_wsel_err, redo_wsel_err_ratio;  // largest stage disagreement and its ratio
extern int32_t node_wsel_err;
extern int32_t redo_slice_interval;
}  // namespace mod_redo

}  // namespace wep
