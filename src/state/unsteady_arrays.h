// Per-section arrays, run switches and volume totals of the unsteady run (module
// mod_un_data), the progress pacer of long set-up phases, and the custom-flag values
// (module mod_un_custom).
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

// 1-based access to the switch arrays
inline bool& custom(int k) { return is_custom_a[static_cast<std::size_t>(k - 1)]; }
inline float& r_custom(int k) { return r_custom_a[static_cast<std::size_t>(k - 1)]; }
inline int32_t& i_custom(int k) { return i_custom_a[static_cast<std::size_t>(k - 1)]; }
}  // namespace mod_un_custom

}  // namespace wep
