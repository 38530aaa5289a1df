// Ungaged-inflow estimation data, Modified Puls routing tables and look-back windows
// of the operation rules (module mod_un_data, third part).
//
// Routines:
//   mod_size_un_alloc_unga(), mod_unga_lat_alloc(i, n), mod_ungaged_alloc(n, duration)
//   mod_modpuls_con_alloc(n), mod_modpuls_reach_alloc(n), mod_modpuls_pt_alloc(n),
//   mod_modpuls_tab_alloc(n), mod_modpuls_tab_tw_alloc(n), mod_modpuls_tab_wsel_alloc(i)
//   mod_lookback_time_alloc(), mod_lookback_var_alloc(n), mod_lookback_var_val_alloc(i)
//   lookback_capacity(time_back, dt)   int(1.3 * steps) + 10
//   lookback_push(t, values)           store one time and one value per variable at
//                                      position 1, dropping or growing the windows
//
// Times in hours, volumes ft3 (volume_a), flows cfs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/markers.h"

namespace wep {

struct ungaged_rec {
    Array1<float> time_a;      // times recorded during a pass
    int32_t num_time = 0;
    int32_t pass = 0;
    int32_t pass_max = 0;
    int32_t num_area = 0;
    int32_t area_now = 0;
    float flow_tol = 0.0f;
    bool is_not_all_areas = false;  // negation of is_all_areas, stored before it
    bool is_all_areas = false;
    bool is_option2 = false;
    bool is_converged = false;
    std::string title;         // (64)
};

struct unga {
    Array1<double> volume_a;     // accumulated gained volume at each recorded time
    Array1<float> flow_corr_a;   // estimated inflow per interval
    Array1<float> frac_a;        // per lateral: fraction of the inflow
    Array1<float> offset_a;      // per lateral: time offset (h)
    Array1<float> flow_min_a;
    Array1<float> flow_max_a;
    Array1<int32_t> lat_a;       // per lateral: entry of hydro_lat_a
    float interval = 0.0f;       // interval of the estimated series (h)
    float smooth = 0.0f;         // averaging window (h)
    int32_t num_interval = 0;
    int32_t num_lat = 0;
    int32_t node = 0;
    int32_t zqb = 0;
    int32_t kib = 0;
    int32_t ics_up = 0, ics = 0;
    bool is_converged = false;
    bool is_active = false;
    Array1<std::string> lat_name_a;  // (64)
    Array1<std::string> lat_id_a;    // (16)
};

struct modpuls_con_rec {
    Array2<int32_t> range_a;    // (n, 2) first and last section of each range
    Array1<int32_t> inline_a;   // inline structure upstream (0 none)
    Array1<int32_t> tw_ics_a;   // tailwater section (0 none)
    int32_t num_range = 0;
    bool is_tailwater = false;
};

// One Modified Puls section (a run of consecutive computation nodes of a reach).
struct modpuls_reach {
    int32_t inline_ = 0;        // inline structure just upstream (its total flow is the inflow), else 0
    int32_t tw_ics = 0;         // tailwater node just below the section (tailwater option on), else 0
    int32_t ics_up = 0, ics_dn = 0;  // first and last node of the section
    float dq_dztw = 0.0f;       // tailwater derivative dQout/dZtw (cfs/ft)
    float q_out = 0.0f, q_out_best = 0.0f, q_out_prev = 0.0f;  // routed outflow: iteration, best, step start (cfs)
    float z_tw = undefined, z_tw_best = undefined, z_tw_prev = undefined;  // tailwater stage used (ft)
    bool is_tailwater = false;  // copy of the run's tailwater option
    bool is_tw_control = false, is_tw_control_best = false, is_tw_control_prev = false;  // tailwater governed
};

// Routing state of one node of a Modified Puls section: everything of its table that a
// routing may change (the tailwater sensitivity saves and restores just this).
struct modpuls_node_state {
    float wsel = undefined;                 // water surface at the start of the step (3.4e38 until first used)
    float dwsel = 0.0f, dwsel_best = 0.0f;  // stage change over the step: iteration, best
    float flow = 0.0f;          // flow at the start of the step (cfs)
    float dflow = 0.0f, dflow_best = 0.0f;  // flow change over the step: iteration, best
    float wsel_up = 0.0f;       // upstream node's water surface consistent with this flow at the step start
    float wsel_up_rt = 0.0f, wsel_up_rt_best = 0.0f;  // the same after routing: iteration, best
    int32_t num_pt = 0;         // points of the two arrays (profiles + 1)
    int32_t ics = 0;            // the node of this table
    bool is_entry = false;      // first node of a section inside its reach: its flow and stage changes
                                // are solved with the normal stretch above, not taken from the table
};

// Profile table of one node of a Modified Puls section, with the routing state of the node.
struct modpuls_tab : modpuls_node_state {
    Array1<float> wsel_a;       // water surface of each profile (ft), non-decreasing
    Array1<float> flow_a;       // flow of each profile (cfs); point 1 is flow 0 at the invert
};

struct lookback_time_rec {
    Array1<double> time_a;      // newest first
    float time_span = 0.0f;
    int32_t num_time = 0;
    int32_t num_time_max = 0;
    int32_t num_var = 0;
    bool is_active = false;     // the rules keep past values (at least one look-back variable)
    float dt_keep = 0.0f;       // least time between two kept past values (h)
};

struct lookback_var {
    int32_t var_ref = 0;        // first integer of the rule-variable reference (catalogue entry)
    Array1<int32_t> var_ref_rest;  // further words of the reference, as the rule code lays them out
    Array1<float> value_a;      // newest first
    float time_back = 0.0f;
    int32_t num_value = 0;
    int32_t num_value_max = 0;
    int32_t op_num = 0;         // operation that registered the variable
    int32_t at_hint = 1;        // list position where the last window-start search ended
    int32_t end_hint = 1;       // list position where the last window-end search ended
};

namespace mod_un_data {
extern int32_t ungaged_total;
extern ungaged_rec ungaged;
extern Array1<unga> unga_a;

extern bool is_modpuls;
extern int32_t modpuls_tab_total;
extern modpuls_con_rec modpuls_con;
extern Array1<modpuls_reach> modpuls_reach_a;
extern Array1<int32_t> modpuls_ics_pt_a;
extern Array1<modpuls_tab> modpuls_tab_a;
extern Array1<modpuls_node_state> modpuls_tab_tw_a;

extern int32_t lookback_var_total;
extern lookback_time_rec lookback_time;
extern Array1<lookback_var> lookback_var_a;

void mod_size_un_alloc_unga();
void mod_unga_lat_alloc(int32_t i, int32_t n);
void mod_ungaged_alloc(int32_t n, float duration);
void mod_modpuls_con_alloc(int32_t n);
void mod_modpuls_reach_alloc(int32_t n);
void mod_modpuls_pt_alloc(int32_t n);
void mod_modpuls_tab_alloc(int32_t n);
void mod_modpuls_tab_tw_alloc(int32_t n);
void mod_modpuls_tab_wsel_alloc(int32_t i);
void mod_lookback_time_alloc();
void mod_lookback_var_alloc(int32_t n);
void mod_lookback_var_val_alloc(int32_t i);

int32_t lookback_capacity(float time_back, float dt);
// Store time t and values(k) of variable k (k = 1..lookback_var_total) at position 1.
void lookback_push(double t, const std::vector<float>& values);
}  // namespace mod_un_data

}  // namespace wep
