// Clipping, piers, roughness and standard-step inputs of the cross-section record.
//
//   se_data_line, se_data        the modifiable station-elevation store (sediment)
//   ss_i, crit_i                 standard-step and critical-depth inputs of a node
//   mod_xsec, mod_pier           property and pier tables of a bridge's sections
//   ge_xs_i_se_clip              choose sets and clipped ranges of a section
//   ge_xs_i_se_pier              merge a pier set's outlines into sets 1 and 2
//   ge_xs_i_mann                 install a saved roughness block
//   ge_xs_mann_adj_seas          seasonal roughness factor (rewrites the jul words)
//   ge_xs_ss                     standard-step inputs and section record of a node
//   get_q_d                      flow-distribution subdivisions of a section
//   md_init_se_data*             the four store allocators
//
// Stations and elevations in ft, flows in cfs.
#pragma once

#include <bit>
#include <cstdint>

#include "core/array.h"
// (mod_data.h includes this header; size_rec and total_rec are declared there)
#include "state/xs_record.h"

namespace wep {

struct pier_line;
struct job_c;
struct crit_o;

struct se_data_line {
    Array1<float> sta_a;   // stations (ft)
    Array1<float> el_a;    // elevations (ft)
    int32_t num = 0;       // points in use
    int32_t num_max = 0;   // points allocated
};

struct se_data {
    Array1<se_data_line> line_a;  // line 1 ground, line 2 second set
    int32_t num_line = 0;
};

// Standard-step input of a node (11 words).
struct ss_i {
    float coef_c = 0.0f;      // 1 contraction coefficient
    float coef_e = 0.0f;      // 2 expansion coefficient
    float w3 = 0.0f, w4 = 0.0f, w5 = 0.0f;  // 3-5 plan values
    float wsel_chg = 0.0f;    // 6 value of the imposed change
    float w7 = 0.0f;          // 7 plan value
    int32_t chg_kind = 0;     // 8 0 none, 1/2 EG change, 3 known WS, 4 WS change, 5 minor loss
    int32_t num_trials = 0;   // 9 trials of the standard step
    int32_t sftype = 0;       // 10 friction-slope method
    float w11 = 0.0f;         // 11 plan value; a logical word (true: every bit set) where the
                              // step starts from the given water surface in word 7
};

// The given first trial of a standard step: the water surface in word 7 and its switch in word 11.
inline void set_first_trial(ss_i& ss, float z) {
    ss.w7 = z;
    ss.w11 = std::bit_cast<float>(int32_t{-1});
}
// Whether the step starts from the water surface in word 7 (the switch read by its lowest bit).
inline bool is_first_given(const ss_i& ss) { return (std::bit_cast<int32_t>(ss.w11) & 1) != 0; }

// Critical-depth input of a node (10 words of the plan; word 2 the section
// number, word 8 a logical).
struct crit_i {
    float w1 = 0.0f;          // 1
    int32_t nxs = 0;          // 2  cross-section number of the node
    float w3 = 0.0f, w4 = 0.0f, w5 = 0.0f, w6 = 0.0f, w7 = 0.0f;  // 3-7
    bool is_crit = false;     // 8  true unless a preprocessor run
    float w9 = 0.0f;          // 9
    float w10 = 0.0f;         // 10 set to 0.0 by job initialisation
};

namespace mod_xsec {
extern int32_t num_a[4];
extern float wsel_a[4][100];
extern float atlmr_a[4][100][4];
extern float ktlmr_a[4][100][4];
extern float twtlmr_a[4][100][4];
extern float ls_a[4][100], rs_a[4][100];
extern float sf_static_a[4][100];
extern float mrb_a[4];
}  // namespace mod_xsec

namespace mod_pier {
extern int32_t num_a[2];
extern float wsel_a[2][20];
extern float area_a[2][20];
extern float p_static_a[2][20];
}  // namespace mod_pier

namespace mod_data {
extern ::wep::ss_i sstep_i_sav;     // standard-step input of the plan
extern ::wep::crit_i crit_i_sav;    // critical-depth input of the plan
extern Array1<::wep::se_data> se_data_a;
void md_init_se_data(int32_t n);
void md_init_se_data_line(int32_t nxs, int32_t n);
void md_init_se_data_points(int32_t nxs, int32_t k, int32_t n);
void md_init_se_data_points_realloc(int32_t nxs, int32_t k, int32_t n);
}  // namespace mod_data

void ge_xs_i_se_clip(int32_t ns, int32_t nxs, int32_t npp, bool is_pier, bool is_store, const se_data& store,
                     const pier_line* pl, xs_i& xs, line_tails tails = line_tails::cleared);
void ge_xs_i_se_pier(const pier_line& pl, se_line& set1, se_line& set2);
// Installs the roughness block (fields mann_v .. is_n_van_rijn) held in `saved` into xs.
void ge_xs_i_mann(xs_i& xs, const xs_i& saved);
void ge_xs_mann_adj_seas(const job_c& jc, int32_t ns, int32_t count, Array1<mann_tab_seasonal>& tables, xs_i& xs);
void get_q_d(int32_t nxs, xs_i& xs);
// Standard-step inputs ss and ci of node ns, the reset crit_o and the section record
// (section number from the node record, no pier set).
void ge_xs_ss(const job_c& jc, int32_t ns, int32_t npr, xs_i& xs, ss_i& ss, crit_i& ci, crit_o& co);

}  // namespace wep
