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
int32_t q1d_iter = 0;
Array1<bool> is_node_dry_a;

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

namespace wep {
// The module variables of this file go back to their initial values on a state reset.
WEP_KEEP_INITIAL(mod_q2d::is_q2d_face_op_turbulence, mod_q2d::num_face_op_var, mod_q2d::face_op_name_a,
                 mod_q1d::nsa2ncsa, mod_q1d::ncsa2nsa, mod_q1d::is_node_dry_a,
                 mod_q2d::is_q2d_only_with_post, mod_q2d::is_q2d_soft_link, mod_q2d::is_q2d_shear,
                 mod_q2d::is_q2d_node_x_y, mod_q2d::is_q2d_face_op, mod_q2d::q2d_courant_face,
                 mod_q2d::q2d_courant_cell, mod_q2d::q2d_courant_nqd, mod_q2d::q2d_courant_val,
                 mod_q2d::q2d_iter, mod_q2d::q2d_err_cell, mod_q2d::q2d_err_nqd, mod_q2d::q2d_err_ratio,
                 mod_q2d::q2d_err, mod_q2d::is_q2d_compute1d, mod_q2d::is_q2d_wet, mod_q2d::q2d_nthreads,
                 mod_q2d::num_q2d, mod_q1d::q1d_iter, mod_q1d::q1d_err_ratio, mod_q1d::q1d_err,
                 mod_q1d::q1d_tol, mod_q1d::num_store, mod_q1d::pt_first_q1d_bdry_cell,
                 mod_q1d::pt_first_q1d_linear_cell, mod_q1d::pt_first_q1d_sa_cell, mod_q1d::num_of_q1d_cells,
                 mod_q1d::q1d_nthreads, mod_q1d::is_q1d);
}  // namespace wep
