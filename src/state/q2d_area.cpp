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
}  // namespace mod_redo

// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(mod_q2d::q2d_area_a, mod_q2d::solver_control_a, mod_q2d::name_a, mod_q2d::is_multi_parallel,
                 mod_q2d::multi_nthreads, mod_redo::redo_1d_2d_iter_max, mod_redo::redo_1d_2d_wsel_tol,
                 mod_redo::redo_1d_2d_q_tol, mod_redo::redo_1d_2d_q_min_tol, mod_redo::is_redo_any,
                 mod_redo::is_redo_1d_2d_any, mod_redo::is_redo_1d_2d_iter_any, mod_redo::is_redo_1d_2d_dry_any,
                 mod_redo::is_redo_in_progress, mod_redo::is_redo_final, mod_redo::is_redo_last_pass);

}  // namespace wep
