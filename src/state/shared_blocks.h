// Shared blocks of the run and the record instances of the output staging area.
//
//   c_job_cont_t / c_job_cont   run and time control of an unsteady run (53 words;
//                               its byte image is part of the restart file)
//   c_iter_t / c_iter           iteration control of the 1D network solver (9 words)
//   cmain_t / cmain             copy of the step length for the time loop
//   cio_t / cio                 unit numbers and base name of the run's files
//   ccdate                      current date as text (9 characters)
//   cvol_act_t / cvol_act       volume-accounting totals (acre-ft)
//   cc_job_cont                 40 bytes, unused
//   encode_c_job_cont / decode_c_job_cont   the 212-byte image
//   c_job_cont_apply_read_rules substitutions the header reader applies to values read
//   c_job_cont_check_restart    stop on a restart at time 0 with no warm-up steps
//   c_job_cont_set_detail_step  the detailed-log switch of a step
//
// Times in hours unless named _sec; dates as calendar parts.
#pragma once

#include <cstdint>
#include <string>

namespace wep {

struct c_job_cont_t {
    double dt_hr = 0.0;             // computation interval (h)
    double hour = 0.0;              // current time of day (h)
    double hour_win_start = 0.0;    // time of day at which the window starts (h)
    float dt_sec = 1.0f;            // computation interval (s)
    float t_run = 1.0f;             // length of the simulation window (h)
    int32_t w_unused_1 = 0;
    float dt_detail_r = 0.0f;       // single-precision copy of dt_detail
    double dt_detail = 0.0;         // detailed output interval (h); 3.4e38 when none
    float theta = 1.0f;             // implicit weighting factor
    float theta_2 = 0.0f;           // second weighting value (carried)
    bool w_flag_1 = true;           // set true by the header reader; not read
    bool w_flag_2 = true;
    double t_restart = 0.0;         // time of the next restart file (h); 3.4e38 when none
    double dt_restart = 0.0;        // interval between restart files (h); 3.4e38 when none
    int32_t day = 0;
    int32_t month = 0;
    int32_t year_start = 0;
    int32_t day_start = 0;
    int32_t month_start = 0;
    int32_t year = 0;
    int32_t day_of_year = 0;
    float dt_hydro = 1.0f;          // hydrograph output interval (h)
    float wfstab_def = 3.0f;        // default second stability factor
    float sfstab_def = 1.0f;        // default third stability factor
    float wfx_def = 1.0f;           // default first stability factor
    int32_t w_unused_2 = 0;
    int32_t n_warmup = 5;           // warm-up time steps
    float dt_warmup = 9999.0f;      // warm-up time step (h)
    int32_t w_unused_3[4] = {};
    bool is_detail_step = false;
    float dt_diag = 1.0e20f;        // diagnostics interval of the detailed log (h)
    bool is_detail = false;
    float t_detail_beg = 0.0f;      // detailed-log window start (simulation h)
    float t_detail_end = 0.0f;
    int32_t w_unused_4[2] = {};
    int32_t w_table = 0;            // set to 0 by the table-file reader
    int32_t w_unused_5[2] = {};
    int32_t w_not_set = 0;
    bool is_restart_start = false;
    bool is_si_units = false;
    bool is_restart_every = false;
    bool is_restart_end = false;
};

inline constexpr std::size_t c_job_cont_words = 53;
inline constexpr std::size_t c_job_cont_bytes = c_job_cont_words * 4;

void encode_c_job_cont(uint8_t* p, const c_job_cont_t& r);
c_job_cont_t decode_c_job_cont(const uint8_t* p);

struct c_iter_t {
    int32_t iter_max = 0;        // maximum iterations per step
    float tol_ws = 0.1f;         // water-surface tolerance (ft)
    float tol_q = 1.0e20f;       // flow tolerance (cfs)
    float tol_sa = 0.1f;         // storage-area stage tolerance (ft)
    float w_unread[3] = {0.5f, 1.0e20f, 0.5f};
    float dz_drop_max = -1.0f;   // largest drop per iteration; applied only when above 0
    int32_t w_unused = 0;
};

struct cmain_t {
    double dt_hr = 0.0;          // computation interval (h)
    bool is_detail_out = false;  // detailed output interval above 0
    float dt_hr_r = 0.0f;        // single-precision copy
};

inline constexpr int cio_unit_slots = 19;
inline constexpr int cio_base_name_len = 511;
struct cio_t {
    int32_t unit[cio_unit_slots] = {};  // slots 1..19 held at index 0..18
    std::string base_name;              // 511 characters, blank-padded when written
    // Named slots (1-based slot numbers).
    int32_t& unit_aux() { return unit[0]; }       // 1
    int32_t& unit_out() { return unit[1]; }       // 2
    int32_t& unit_table() { return unit[11]; }    // 12
    int32_t& unit_qw() { return unit[16]; }       // 17
    int32_t& unit_con_in() { return unit[17]; }   // 18
    int32_t& unit_con_out() { return unit[18]; }  // 19
    int32_t& slot(int k) { return unit[k - 1]; }
};

struct cvol_act_t {
    double tqus = 0.0;       // upstream-boundary inflow (acre-ft)
    double tqds = 0.0;       // downstream-boundary volume
    double tqlost = 0.0;     // structure, pump and loss volume
    double tqlat = 0.0;      // lateral inflow
    double vol_reach_beg = 0.0;  // reach volume at start
    double vol_store_beg = 0.0;  // storage volume at start
    double vol_reach_end = 0.0;  // reach volume at end
    double vol_store_end = 0.0;  // storage volume at end
};

extern c_job_cont_t c_job_cont;
extern c_iter_t c_iter;
extern cmain_t cmain;
extern cio_t cio;
extern std::string ccdate;          // 9 characters
extern cvol_act_t cvol_act;
extern uint8_t cc_job_cont[40];

// Substitutions applied to values read from the unsteady header:
//   dt_warmup below 2.7e-4 or above 1e38 -> dt_hr; tol_q <= 0 -> 3.0e38;
//   dt_detail <= 0 -> 3.4e38 (and dt_detail_r with it); t_detail_beg above 1e38 -> -3.4e38.
void c_job_cont_apply_read_rules();
// Sets is_detail_step for a step at simulation time t (h): is_detail and t within the window.
void c_job_cont_set_detail_step(double t);
// Sets cmain from c_job_cont at run start.
void cmain_set();
// A restart file asked for at time 0 with no warm-up steps stops the run.
void c_job_cont_check_restart(bool is_restart);
// Resets every block to its initial values (tests and repeated runs).
void shared_blocks_reset();

}  // namespace wep
