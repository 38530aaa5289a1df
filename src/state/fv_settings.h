// Run-level settings and diagnostics of the finite-volume solutions: the 1D network
// (mod_q1d) and the 2D flow areas (mod_q2d); the codes of a solver region's equation set
// (equations) and of where its steps start from (init_kind).
//
// The solver instances (mod_q1d::solverregion, mod_q2d::solvermulti) and the 2D area
// records (mod_q2d::q2d_area_a) are declared by the owners of their record types.
// Neither module has routines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/array.h"

namespace wep {

// Equation set of a finite-volume solver region (its solver control's solver_type, the
// area's q2d_solver_control::equation_set, the 1D engine's solver_type).
namespace equations {
inline constexpr int32_t none = 0;            // nothing to solve: the engine skips the region
inline constexpr int32_t diffusion_wave = 1;
inline constexpr int32_t shallow_water = 2;   // the full momentum equations
}  // namespace equations

// Where a region's next step takes its starting state from (its solver control's init_type).
namespace init_kind {
inline constexpr int32_t from_setup = 1;      // the hydraulic set-up's saved arrays (start of the
                                              // run, after a restart file)
inline constexpr int32_t from_engine = 2;     // the engine's own current state (ordinary steps)
inline constexpr int32_t repeat_step = 3;     // the saved arrays again, repeating a step (the
                                              // start-of-step volumes and refresh are kept)
inline constexpr int32_t setup_again = 0;     // the set-up's starting surfaces at every step (the
                                              // "2D_INIT" initial conditions): as from_setup,
                                              // without its first evaluation of the face state
}  // namespace init_kind

namespace mod_q1d {
extern bool is_q1d;                     // the 1D network is solved by finite volumes
extern int32_t q1d_nthreads;            // threads of the 1D solver
extern int32_t num_of_q1d_cells;        // cells: sections, storage areas, linear cells
extern int32_t pt_first_q1d_sa_cell;    // first storage-area cell (0 = none)
extern int32_t pt_first_q1d_linear_cell;
extern int32_t pt_first_q1d_bdry_cell;
extern int32_t num_store;               // storage areas that are cells (not 2D areas)
extern Array1<int32_t> nsa2ncsa;        // storage area -> cell (0 for 2D areas)
extern Array1<int32_t> ncsa2nsa;        // cell -> storage area (0 for section cells)
extern double q1d_tol;                  // water-surface tolerance
extern double q1d_err;                  // error of the last step's solution
extern float q1d_err_ratio;             // q1d_err / q1d_tol
extern double q1d_res;                  // residual the last step's inner iterations left (ft of water over a cell)
extern float q1d_res_ratio;             // q1d_res / the region's inner tolerance
extern int32_t q1d_res_node;            // section of that residual's cell
extern int32_t q1d_iter;                // iterations of the last step
extern Array1<bool> is_node_dry_a;      // per node: the section is dry

// The flowing areas of the sections' ground lines that the check of the network's tables
// computed, kept for the check of the network's face tables against the same ground at the
// surfaces both tables hold: per cross section its node, whether its areas came from the
// property computation that leaves the section as it found it, and the place of its first
// surface; per surface computed the surface and the area
// of the computation's first result (0 where it gave none). All in a few long lists, so
// that releasing them hands their memory back.
struct ground_areas {
    std::vector<int32_t> node;       // (sections)
    std::vector<unsigned char> kept;  // (sections)
    std::vector<int64_t> first;      // (sections + 1): section i's surfaces are first[i-1] .. first[i]-1
    std::vector<float> ws, area;     // (surfaces)
};
extern ground_areas ground_areas_k;  // empty unless kept; released once the face check ran

// "1D Methodology" text of the plan: the finite-volume method when it has 13
// characters (and the model has 1D cross sections).
bool methodology_is_q1d(const std::string& text, bool has_1d_sections);
}  // namespace mod_q1d

namespace mod_q2d {
extern int32_t num_q2d;                 // 2D flow areas
extern int32_t q2d_nthreads;
extern bool is_q2d_wet;
extern bool is_q2d_compute1d;
extern double q2d_err;
extern float q2d_err_ratio;
extern int32_t q2d_err_nqd;
extern int32_t q2d_err_cell;
extern int32_t q2d_iter;
extern float q2d_courant_val;
extern int32_t q2d_courant_nqd;
extern int32_t q2d_courant_cell;
extern int32_t q2d_courant_face;
extern bool is_q2d_face_op_turbulence;  // custom "LAPLACE"
extern int32_t num_face_op_var;
extern Array1<std::string> face_op_name_a;  // (64)
extern bool is_q2d_face_op;
extern bool is_q2d_node_x_y;
extern bool is_q2d_shear;               // true; "SHEAR_OFF" clears it
extern bool is_q2d_soft_link;
extern bool is_q2d_only_with_post;

// Custom "LAPLACE": two extra face variables with their names.
void set_face_op_turbulence();
}  // namespace mod_q2d

}  // namespace wep
