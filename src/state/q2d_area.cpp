#include "state/q2d_area.h"
#include "core/state_reset.h"

namespace wep {

namespace mod_q2d {
Array1<q2d_area> q2d_area_a;
Array1<q2d_solver_control> solver_control_a;
Array1<std::string> name_a;
bool is_multi_parallel = false;
int32_t multi_nthreads = 1;
}  // namespace mod_q2d

namespace mod_redo {
int32_t redo_1d_2d_iter_max = 0;
float redo_1d_2d_wsel_tol = 0.0f;
float redo_1d_2d_q_tol = 0.0f;
float redo_1d_2d_q_min_tol = 0.0f;
bool is_redo_any = false, is_redo_1d_2d_any = false, is_redo_1d_2d_iter_any = false, is_redo_1d_2d_dry_any = false;
bool is_redo_in_progress = false;
bool is_redo_final = false;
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
}  // namespace mod_redo

// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(mod_q2d::q2d_area_a, mod_q2d::solver_control_a, mod_q2d::name_a, mod_q2d::is_multi_parallel,
                 mod_q2d::multi_nthreads, mod_redo::redo_1d_2d_iter_max, mod_redo::redo_1d_2d_wsel_tol,
                 mod_redo::redo_1d_2d_q_tol, mod_redo::redo_1d_2d_q_min_tol, mod_redo::is_redo_any,
                 mod_redo::is_redo_1d_2d_any, mod_redo::is_redo_1d_2d_iter_any, mod_redo::is_redo_1d_2d_dry_any,
                 mod_redo::is_redo_in_progress, mod_redo::is_redo_final, mod_redo::is_redo_last_pass,
                 mod_redo::is_redo_base_step_in_progress, mod_redo::is_redo_1d_2d, mod_redo::is_redo_1d,
                 mod_redo::is_redo_2d, mod_redo::is_redo_q2d_restart, mod_redo::is_redo_1d_2d_converged,
                 mod_redo::redo_1d_2d_iter, mod_redo::redo_q_err, mod_redo::redo_q_err_ratio, mod_redo::node_q_err,
                 mod_redo::redo_wsel_err, mod_redo::redo_wsel_err_ratio, mod_redo::node_wsel_err,
                 mod_redo::redo_slice_interval);

}  // namespace wep
