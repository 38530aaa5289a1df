// Run-level settings and diagnostics of the finite-volume solutions: the 1D network
// (mod_q1d) and the 2D flow areas (mod_q2d); the codes of a solver region's equation set
// (equations) and of where its steps start from (init_kind).

#include "state/fv_settings.h"
#include "core/state_reset.h"

namespace wep {

namespace mod_q1d {
bool is_q1d = false;
int32_t q1d_nthreads = 0;
int32_t num_of_q1d_cells = 0;
int32_t pt_first_q1d_sa_cell = 0;
int32_t pt_first_q1d_linear_cell = 0;
int32_t pt_first_q1d_bdry_cell = 0;
int32_t num_store = 0;
Array1<int32_t> nsa2ncsa;
Array1<int32_t> ncsa2nsa;
double q1d_tol = 0.0;
double q1d_err = 0.0;
float q1d_err_ratio = 0.0f;
double q1d_res = 0.0;
float q1d_res_ratio = 0.0f;
int32_t q1d_res_node = 0;
int32_t q1d_iter = 0;
Array1<bool> is_node_dry_a;
ground_areas ground_areas_k;

bool methodology_is_q1d(const std::string& text, bool has_1d_sections) {
    return text.size() == 13 && has_1d_sections;
}
}  // namespace mod_q1d

namespace mod_q2d {
int32_t num_q2d = 0;
int32_t q2d_nthreads = 0;
bool is_q2d_wet = false;
bool is_q2d_compute1d = false;
double q2d_err = 0.0;
float q2d_err_ratio = 0.0f;
int32_t q2d_err_nqd = 0;
int32_t q2d_err_cell = 0;
int32_t q2d_iter = 0;
float q2d_courant_val = 0.0f;
int32_t q2d_courant_nqd = 0;
int32_t q2d_courant_cell = 0;
int32_t q2d_courant_face = 0;
bool is_q2d_face_op_turbulence = false;
int32_t num_face_op_var = 0;
Array1<std::string> face_op_name_a;
bool is_q2d_face_op = false;
bool is_q2d_node_x_y = false;
bool is_q2d_shear = true;
bool is_q2d_soft_link = false;
bool is_q2d_only_with_post = false;

void set_face_op_turbulence() {
    is_q2d_face_op_turbulence = true;
    num_face_op_var = 2;
    face_op_name_a.allocate(2);
    face_op_name_a(1) = "Laplacian Scalar U";
    face_op_name_a(2) = "Laplacian Scalar V";
}
}  // namespace mod_q2d

}  // namespace wep

namespace wep::mod_q2d {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(is_q2d_face_op_turbulence, num_face_op_var, face_op_name_a, is_q2d_only_with_post, is_q2d_soft_link,
                 is_q2d_shear, is_q2d_node_x_y, is_q2d_face_op, q2d_courant_face, q2d_courant_cell, q2d_courant_nqd,
                 q2d_courant_val, q2d_iter, q2d_err_cell, q2d_err_nqd, q2d_err_ratio, q2d_err, is_q2d_compute1d,
                 is_q2d_wet, q2d_nthreads, num_q2d);
}  // namespace wep::mod_q2d
namespace wep::mod_q1d {
WEP_KEEP_INITIAL(ground_areas_k, nsa2ncsa, ncsa2nsa, is_node_dry_a, q1d_iter, q1d_err_ratio, q1d_err, q1d_res, q1d_res_ratio,
                 q1d_res_node, q1d_tol, num_store,
                 pt_first_q1d_bdry_cell, pt_first_q1d_linear_cell, pt_first_q1d_sa_cell, num_of_q1d_cells, q1d_nthreads,
                 is_q1d);
}  // namespace wep::mod_q1d
