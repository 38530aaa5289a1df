// Records of the 2D flow areas (module mod_q2d) and the 1D/2D re-iteration settings
// (module mod_redo), filled by the plan HDF5 reader.

#include "state/q2d_area.h"
#include "core/state_reset.h"

namespace wep {

namespace mod_q2d {
Array1<q2d_area> q2d_area_a;
Array1<q2d_solver_control> solver_control_a;
Array1<std::string> name_a;
bool is_multi_parallel = false;
int32_t multi_nthreads = 1;
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(q2d_area_a, solver_control_a, name_a, is_multi_parallel, multi_nthreads);
}  // namespace mod_q2d

namespace mod_redo {
int32_t redo_1d_2d_iter_max = 0;
float redo_1d_2d_wsel_tol = 0.0f;
float redo_1d_2d_q_tol = 0.0f;
float redo_1d_2d_q_min_tol = 0.0f;
bool is_redo_any = false, is_redo_1d_2d_any = false, is_redo_1d_2d_iter_any = false, is_redo_1d_2d_dry_any = false;
bool is_redo_in_progress = false;
bool is_redo_final = false;
bool is_redo_pass_river_converged = true;
bool is_redo_last_pass = false;
bool is_redo_base_step_in_progress = true;
bool is_redo_1d_2d = false;
bool is_redo_1d = false, is_redo_2d = false;
bool is_redo_q2d_restart = false;
bool is_redo_1d_2d_converged = false;
int32_t redo_1d_2d_iter = 0;
float redo_q_err = 0.0f, redo_q_err_ratio = 0.0f;
int32_t node_q_err = 0;
float redo_wsel_err = 0.0f, redo_wsel_err_ratio = 0.0f;
int32_t node_wsel_err = 0;
int32_t redo_slice_interval = 0;
WEP_KEEP_INITIAL(redo_1d_2d_iter_max, redo_1d_2d_wsel_tol, redo_1d_2d_q_tol, redo_1d_2d_q_min_tol, is_redo_any,
                 is_redo_1d_2d_any, is_redo_1d_2d_iter_any, is_redo_1d_2d_dry_any, is_redo_in_progress, is_redo_final,
                 is_redo_pass_river_converged,
                 is_redo_last_pass, is_redo_base_step_in_progress, is_redo_1d_2d, is_redo_1d, is_redo_2d,
                 is_redo_q2d_restart, is_redo_1d_2d_converged, redo_1d_2d_iter, redo_q_err, redo_q_err_ratio,
                 node_q_err, redo_wsel_err, redo_wsel_err_ratio, node_wsel_err, redo_slice_interval);
}  // namespace mod_redo


}  // namespace wep
