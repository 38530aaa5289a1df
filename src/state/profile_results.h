// Per-profile structure values and the roughness calibration regions.
//
//   mod_profile::md_prof_init                 (re)allocate the twelve per-profile arrays
//   mod_profile::md_prof_levee_breach_init    grow-only breach table
//   mod_profile::levee_breach_prof_normalise  not-given breach values -> undefined
//   mod_cal::mod_cal_alloc_mann_cal           calibration regions
//   mod_cal::mod_cal_alloc_mann_cal_prof      steady parts of one region
//   mod_cal::mod_cal_alloc_mann_cal_hydro     unsteady parts of one region
//   mod_cal::cal_obs_error                    error contribution of one observation
//
// Sizes from mod_data::size. Stages in ft, flows in cfs.
#pragma once

#include <cstdint>
#include <string>

#include "core/array.h"
#include "state/mod_data.h"

namespace wep {

struct levee_breach_prof {
    int32_t iw_pt = 0;               // breached inline structure
    int32_t lw_pt = 0;               // breached lateral structure
    bool is_iw = false;
    bool is_lw = false;
    Array1<float> width_prof_a;      // breach bottom width per profile (ft)
    Array1<float> bottom_prof_a;     // breach bottom elevation (ft)
    Array1<float> pipe_top_prof_a;   // top of a piping opening (ft)
    Array1<float> ss_left_prof_a;    // side slopes (H:V)
    Array1<float> ss_right_prof_a;
    Array1<bool> is_active_prof_a;   // the opening exists in this profile
    Array1<bool> is_pipe_prof_a;     // the opening is a piping opening
};

struct mann_cal {
    Array1<int32_t> xs_node_a;
    Array1<int32_t> wsel_obs_pt_a;
    Array1<float> weight_a;
    Array1<float> q_comp_a;
    Array1<float> err_a;
    Array1<float> band_val_a;
    Array1<float> band_val_prev_a;
    Array1<float> band_err_a;
    Array1<float> band_err_prev_a;
    Array1<bool> is_prof_a;
    Array1<float> val_max_prof_a;    // steady: upper limit of the region's value, per profile
    Array1<float> val_min_prof_a;    // steady: lower limit, per profile
    Array1<float> val_start_prof_a;  // steady: start value, per profile
    Array1<float> weight_work_a;     // steady: working weight of each observation in the profile
    int32_t hydro_pt = 0;
    int32_t mann_tab_pt = 0;
    int32_t num_node = 0;
    int32_t num_pair = 0;
    int32_t num_obs = 0;
    int32_t num_band = 0;
    int32_t num_trial = 0;
    int32_t num_trial_max = 0;
    int32_t num_pos = 0;
    int32_t num_neg = 0;
    float cal_max = 0.0f;
    float cal_min = 0.0f;
    float cal_adj_limit = 0.0f;
    float fac_best_pos = 0.0f;
    float fac_best_neg = 0.0f;
    float fac_prev = 0.0f;
    float err_best_pos = 0.0f;
    float err_best_neg = 0.0f;
    float err_prev = 0.0f;
    float err_total = 0.0f;
    float cal_factor = 0.0f;        // current roughness factor of the region
    float cal_tol = 0.0f;
    float t_obs_next = 0.0f;
    bool is_tab_plan = false;
    bool is_converged = false;
    bool is_active = false;
    bool is_steady = false;
};

namespace mod_profile {
extern Array1<std::string> prof_name_a;             // (profiles) text 16
extern Array2<float> store_wsel_prof_a;             // (profiles, storage areas)
extern Array2<float> c_sc_q_out_first_prof_a;       // (profiles, culverts)
extern Array2<float> iw_wsel_nav_prof_a;            // (profiles, inline structures)
extern Array2<float> iw_sc_q_out_first_prof_a;      // (profiles, inline structures)
extern Array2<float> iw_q_ts_prof_a;                // (profiles, inline structures)
extern Array2<float> lw_q_out_first_prof_a;         // (profiles, lateral structures)
extern Array2<float> lw_wsel_out_first_prof_a;      // (profiles, lateral structures)
extern Array2<float> lw_q_ts_prof_a;                // (profiles, lateral structures)
extern Array2<float> gate_open_prof_a;              // (profiles, 20 x (inline + lateral))
extern Array2<int32_t> gate_num_prof_a;             // (profiles, 20 x (inline + lateral))
extern Array2<float> pump_q_out_first_prof_a;       // (profiles, pump stations)
extern Array2<int32_t> pump_num_prof_on_a;          // (profiles, 20 x pump stations)
extern Array1<levee_breach_prof> levee_breach_prof_a;  // (breaches)

void md_prof_init();
void md_prof_levee_breach_init(int32_t n);
// Sets every value not given to undefined (after the geometry is read).
void levee_breach_prof_normalise();
}  // namespace mod_profile

namespace mod_cal {
extern Array1<mann_cal> mann_cal_a;
extern int32_t mann_cal_num;
extern int32_t mann_cal_ntrl;
extern int32_t mann_cal_ntrl_max;
extern float mann_cal_start;
extern float mann_cal_end;
extern bool is_mann_cal;
extern bool is_mann_cal_sn;
extern bool is_mann_cal_un;
extern bool is_mann_cal_finished;
extern bool is_average_error;
extern bool is_squared_error;
extern bool is_sequential;

void mod_cal_alloc_mann_cal(int32_t n);
void mod_cal_alloc_mann_cal_prof(int32_t i, int32_t q, int32_t r, int32_t s);
void mod_cal_alloc_mann_cal_hydro(int32_t i, int32_t q, int32_t num_obs, int32_t r, int32_t a);
// Error of one observation: computed - observed (is_average_error) or that times
// its absolute value; 0 for a missing observation (above 1e38 or -901 marker).
float cal_obs_error(float computed, float observed);
}  // namespace mod_cal

}  // namespace wep
