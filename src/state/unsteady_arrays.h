// Per-section arrays, run switches and volume totals of the unsteady run (module
// mod_un_data), the progress pacer of long set-up phases, and the custom-flag values
// (module mod_un_custom) with the names of their slots (custom_slot).
//
// Routines:
//   mod_elmin_alloc(n), mod_coef_un_a_alloc(n), mod_minor_loss_a_alloc(n),
//   mod_q_lat_ics_a_alloc(n), mod_groundwater_pt_alloc(n), mod_gw_pt_alloc()
//   prog_un_reset()    restart the pacer at 0 and report 0 to the host
//   prog_un_update()   advance the pacer from the wall clock; report each gain above 0.01
//
// Units: volumes ft3 (q_cum) or acre-feet (groundwater, 2D totals), flows cfs, seconds.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/array.h"

namespace wep {

namespace mod_un_data {
// per computational cross section
extern Array1<float> qw_elmin_a;         // lowest elevation of each section
extern Array2<float> coef_un_ics_a;      // (n, 2) contraction, expansion coefficient
extern Array1<float> minor_loss_ics_a;   // minor-loss coefficient K
extern Array1<float> q_lat_ics_a;        // lateral inflow, current iteration
extern Array1<float> q_lat_ics_best_a;   // minimum-error iteration
extern Array1<float> q_lat_ics_prev_a;   // previous step
extern Array1<double> q_cum_ics_a;       // cumulative volume through the section
extern Array1<double> q_lat_cum_ics_a;   // cumulative lateral inflow volume
extern Array1<int32_t> groundwater_ics_pt_a;  // groundwater series covering the section (0 none)
extern Array1<int32_t> gw_xs_pt_a;       // reach-range groundwater series k -> entry
extern Array1<int32_t> gw_sa_pt_a;       // storage-area groundwater series k -> entry

// scalars
extern int32_t num_gw_xs, num_gw_sa;
extern bool is_use_contraction_expansion;
extern bool is_minor_loss;
extern bool is_q_cum;
extern bool is_iterating;
extern bool is_vol_act_first;     // true
extern int32_t time_steps_total;
extern std::string file_name_qvx;  // (511)
extern float qltot;
extern double d_q_reach_hydro_lat;
extern double d_q_sa_hydro;
extern double d_vol_reach_hydro_lat;
extern double d_vol_sa_hydro;
extern double qgw_total_d;
extern double q2d_total_in_d, q2d_total_out_d;
extern double vol_act_err_d, vol_acc_err_per_d;

// progress pacer
extern float secnds_key;           // wall-clock seconds since midnight at the reset
extern float prog_un;              // current progress fraction
extern float prog_un_old;          // last fraction reported
extern float prog_un_rate;         // seconds per full progress unit
extern float prog_un_seconds;      // seconds since the reset at the last update
extern float prog_un_seconds_old;  // the same at the last advance

void mod_elmin_alloc(int32_t n);
void mod_coef_un_a_alloc(int32_t n);
void mod_minor_loss_a_alloc(int32_t n);
void mod_q_lat_ics_a_alloc(int32_t n);
void mod_groundwater_pt_alloc(int32_t n);
void mod_gw_pt_alloc();

void prog_un_reset();
void prog_un_update();

// The pacer reads the program's wall clock (services/clock.h) and reports to the host
// with the host protocol's progress line.
}  // namespace mod_un_data

namespace mod_un_custom {
inline constexpr int num_custom = 500;
extern std::array<bool, num_custom> is_custom_a;     // custom switches by number (index 0 = number 1)
extern std::array<float, num_custom> r_custom_a;
extern std::array<int32_t, num_custom> i_custom_a;
extern bool is_custom1;
extern float real1, real2, real3;   // "HDF_WINDOW"
extern bool is_custom7;
extern float real7a, real7b;        // "2D_X_WSEL"
extern std::string ch512_b;         // (512) value line of "Q2D_WSEL"
extern float dz_factor, dq_factor;  // 1.0
extern float dz_maximum, dq_maximum;  // 3.4e38
extern bool is_dz_factor, is_dq_factor, is_dz_maximum, is_dq_maximum;

// 1-based access to the switch arrays; k is one of the custom_slot names below
inline bool& custom(int k) { return is_custom_a[static_cast<std::size_t>(k - 1)]; }
inline float& r_custom(int k) { return r_custom_a[static_cast<std::size_t>(k - 1)]; }
inline int32_t& i_custom(int k) { return i_custom_a[static_cast<std::size_t>(k - 1)]; }
}  // namespace mod_un_custom

// The slots of mod_un_custom's three arrays, named for what they do; the keyword of the
// custom-flag section of the unsteady-flow run file that sets each in quotes. A switch is
// custom(slot); the values a keyword reads go to r_custom(slot) and i_custom(slot), whose
// slots have names of their own where they differ from the switch's.
namespace custom_slot {
// switches (custom)
inline constexpr int q1d_q2d_velocity = 3;      // on unless "1D_Q2D_VEL_OFF": 1D/2D links exchange velocities
inline constexpr int lateral_weir_dz = 7;       // "LW_DZ": one-sided derivatives of lateral weirs ("IS_DZ_NO" clears)
inline constexpr int inline_weir_dz = 8;        // "IW_DZ": the same for inline-structure weirs
inline constexpr int gate_dz = 9;               // "GATE_DZ": the same for gates
inline constexpr int matrix = 11;               // "MATRIX": read by nothing
inline constexpr int message = 12;              // "MESSAGE": timing lines of the run sequence and file closing
inline constexpr int sed_soft_link = 13;        // "SED_SOFT_LINK": sediment cross sections also linked at the file root
inline constexpr int q2d_cell_wsel = 14;        // "2D_CELL_WSEL": a starting 2D water surface from one cell
inline constexpr int sparse_solver = 15;        // "PARDISO": the 1D network by the sparse direct solver
inline constexpr int write_ungaged = 16;        // "WRITE_UNGA": listing of the ungaged-inflow pass
inline constexpr int q2d_y_wsel = 17;           // "2D_Y_WSEL": a starting 2D water surface by y coordinate
inline constexpr int no_redo_lw = 20;           // "NOT REDO_LW": no 1D/2D redo check of lateral structures
inline constexpr int q2d_weir_calibrate = 25;   // "Q2D_WEIR_CALIBR": the switching weir always in its 2D mode
inline constexpr int q2d_weir = 26;             // "Q2D_WEIR": switching weir with a submergence table
inline constexpr int hdf_month = 27;            // "HDF_MONTH": hydrograph output every 744 hours
inline constexpr int weir_simple = 28;          // "WEIR_SIMPLE": switching weir with two submergence limits
inline constexpr int hdf_new = 35;              // "HDF_NEW": read by nothing
inline constexpr int hdf_chunk = 40;            // "HDF_CHUNK": chunk sizes of the HDF5 results given
inline constexpr int hdf_chunk_override = 41;   // the given chunk sizes apply (set while the 2D layout is written)
inline constexpr int no_special = 42;           // "NO_SPECIAL": no special case in the submerged-curve interpolation
inline constexpr int q2d_norm = 43;             // "Q2D_NORM": 2D boundary lines and starting surfaces by slope
inline constexpr int qvx_store_new = 48;        // "QVX_STORE_NEW": the newer store writer of structure hydrographs
inline constexpr int q2d_partial_grid = 49;     // on unless "2D_PARTIAL_OFF": 2D iterations on a partial grid
inline constexpr int no_reach = 50;             // "NO_REACH": no 1D reaches inside 2D areas
inline constexpr int max_shear = 51;            // "MAX_SHEAR": face shear and its maximum every step
inline constexpr int max_1d_q_v = 53;           // "MAX_1D_Q_V": station-velocity extremes every step
inline constexpr int shear_off = 54;            // "SHEAR_OFF": no face shear
inline constexpr int vd_off = 55;               // "VD_OFF": no unit flows of the end-of-step processing
inline constexpr int redo_lw_write = 56;        // "REDO_LW_WRITE": listing of the lateral-structure redo
inline constexpr int culvert_submerge = 57;     // "CUV_SUBMERGE": lateral-structure culvert flow tapered at small heads
inline constexpr int any_restart_version = 60;  // "VERSION": a restart file of another version is accepted
inline constexpr int q2d_cell = 62;             // "Q2D_CELL": read by nothing
inline constexpr int q2d_wsel_file = 66;        // "Q2D_WSEL": starting 2D water surfaces from a file
inline constexpr int hdf_extra = 69;            // "HDF_EXTRA": extra 2D results
inline constexpr int q2d_init = 70;             // "2D_INIT": starting 2D water surfaces from a seed cell
inline constexpr int time_slice = 71;           // "TIME_SLICE": read by nothing
inline constexpr int bc_vel_off = 75;           // "BC_VEL_OFF": read by nothing
inline constexpr int lat_face = 80;             // "LAT_FACE": read by nothing
inline constexpr int hdf_copy = 85;             // "HDF_COPY": the plan's input groups copied into a debug file
inline constexpr int wi_use_wsel = 87;          // "WI_USE_WSEL": inline structures as a known headwater stage
inline constexpr int skip_output = 89;          // "SKIP_OUTPUT": no 2D end-of-step output
inline constexpr int ib_new = 90;               // "IB_NEW": rating-curve rows in their flow formulation
inline constexpr int modpuls = 95;              // "MODPULS": listing of the modified-Puls tables
// values (r_custom, i_custom)
inline constexpr int q2d_cell_wsel_cell = 14;     // i: the cell of "2D_CELL_WSEL", plus 1
inline constexpr int q2d_cell_wsel_ws = 14;       // r: its water surface
inline constexpr int sparse_solver_threads = 15;  // i: threads of "PARDISO"
inline constexpr int q2d_y_wsel_y = 17;         // r: the y coordinate of "2D_Y_WSEL"
inline constexpr int q2d_y_wsel_ws = 18;        // r: its water surface
inline constexpr int weir_simple_sub_to_weir = 24;  // r: "WEIR_SIMPLE" submergence limits (to weir, to 2D)
inline constexpr int weir_simple_sub_to_2d = 25;
inline constexpr int q2d_weir_sub_1 = 24;       // r: "Q2D_WEIR" table: three submergences ...
inline constexpr int q2d_weir_sub_2 = 25;       //    (the second and third are also its limits to weir and to 2D)
inline constexpr int q2d_weir_sub_3 = 26;
inline constexpr int q2d_weir_coef_1 = 27;      //    ... their weir coefficients ...
inline constexpr int q2d_weir_coef_2 = 28;
inline constexpr int q2d_weir_coef_3 = 29;
inline constexpr int q2d_weir_exp_1 = 30;       //    ... and their stability exponents
inline constexpr int q2d_weir_exp_2 = 31;
inline constexpr int q2d_weir_exp_3 = 32;
inline constexpr int hdf_chunk_cols = 40;       // i: "HDF_CHUNK" chunk size across the columns
inline constexpr int hdf_chunk_rows = 41;       // i: and along the rows (time)
inline constexpr int q2d_init_cell = 70;        // i: the seed cell of "2D_INIT", less 1
inline constexpr int q2d_init_ws = 70;          // r: its water surface (plan units)
inline constexpr int q2d_init_slope = 71;       // r: the slope of the surface from it
}  // namespace custom_slot

}  // namespace wep
