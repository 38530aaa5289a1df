// Gate openings of a gated structure for the current time and Newton iteration.
//
//   un_gate_open               openings of all gate groups of one structure: each operated
//                              group (or the master opening of a gate table) from its source,
//                              then the group update (opening, per-profile table, open state,
//                              overflow invert, gates open) and the lowest open invert; at
//                              initialisation un_gate_open_start of the structure records
//   un_gate_open_con           opening of one operated group, sources in this order: stored
//                              opening at initialisation, rule block, warm-up, time series
//                              (moved at iteration 0 only), elevation control by one stage or
//                              a stage difference (rates over the step, bounds)
//   un_gate_open_q_desired     opening of one group (or the master) that passes a desired
//                              flow: limits, then a bracketing search of at most 50 trials,
//                              then the rate-limited move toward the found target
//   gate_con_desired_open_adj  limits a target opening and moves the opening toward it at the
//                              group's rates over the step
//   opening_search             bracketing search of an opening for a target flow (shared with the
//                              desired-flow setting of inline gates)
//   lateral_gate_stage         mean headwater (tailwater) stage over the gates of group ng of
//                              lateral structure nlw, from the stages its last evaluation left
//                              along it (2D sides: the cell water surfaces under each gate);
//                              none (the control holds) for a structure without unsteady
//                              working records, a group without gates, or stages not yet known
//
// Module data read: mod_un_data::gate_con_a, gate_time_a, mod_ccomp::z, mod_ccomp::t,
// mod_storage::zsa, mod_q2d::is_q2d_compute1d,
// mod_data::gate_rating_curve_a, mod_profile::gate_num_prof_a; for a lateral reference
// mod_lw_un::rec_a (stations and stages) and mod_data::l_weir_i_a (gates of the group).
// Written: the gate_con records (opening, target, moving, elevation-control switch), the
// group records and mod_profile::gate_open_prof_a(1, column).
// The step length the rates move the gates over is the step clock's (dt_hours) handed in.
// Units: stages, openings ft; flows cfs; rates ft per minute (above 1e38: no limit).
#pragma once

#include <cstdint>
#include <optional>

#include "core/fixed_array.h"
#include "state/gates_breaches.h"
#include "state/inline_structure.h"
#include "state/rules.h"

namespace wep {

struct step_clock;

// Stages at the structure that the desired-flow search evaluates the gates with.
struct gate_stages {
    float eg_us = 0.0f;  // upstream energy
    float ws_us = 0.0f;  // upstream water surface
    float eg_ds = 0.0f;  // downstream energy
    float ws_ds = 0.0f;  // downstream water surface
};

float gate_con_desired_open_adj(gate_con& g, const step_clock& clock);

// Returns the lowest invert of the operated groups that are open (3.4e38: none).
float un_gate_open(bool is_init, float time, int32_t iter, const step_clock& clock, const gate_stages& st,
                   bool is_gate_table, int32_t gate_table_con_pt, table_key& key, bool is_rule, int32_t rule_pt,
                   Fixed1<gate_i, gate_groups_max>& gates, int32_t num_gate);

float un_gate_open_con(bool is_init, float time, int32_t iter, const step_clock& clock, gate_con& con, bool is_rule,
                       int32_t rule_pt, int32_t ng);

// Group ng's opening (or with is_gate_table the master opening, groups from the table) for the
// desired flow of con; returns the rate-limited opening now in con.opening.
float un_gate_open_q_desired(gate_con& con, const gate_stages& st, bool is_gate_table, table_key& key,
                             Fixed1<gate_i, gate_groups_max>& gates, int32_t num_gate, int32_t ng, const step_clock& clock);

// The bracket of a search: the smallest opening whose flow reached the target and the largest
// whose flow stayed below it, with their flows (magnitudes in the flow direction).
struct opening_bracket {
    float go_max = 0.0f, go_min = 0.0f;
    float q_max = 0.0f, q_min = 0.0f;
};

// At most 50 trials: even trials interpolate the opening at the target flow between the
// bracket ends, odd trials weight them (the weight of the side tried shrinks by 0.8 once more
// than two trials in a row fall on it). Stops when |q - target| / |target| <= tol (an exact hit
// for a target of 0). flow_at(o) sets opening o and returns its flow in the flow direction.
// Returns the last trial opening.
template <class FlowAt>
float opening_search(float target, float tol, opening_bracket& b, FlowAt&& flow_at);

std::optional<float> lateral_gate_stage(int32_t nlw, int32_t ng, bool is_headwater);

// Moves a bracket end with a trial (o, q); returns true for a trial below the target.
bool opening_bracket_update(float target, float q, float o, opening_bracket& b);
// The trial opening of trial n with weight ff.
float opening_trial(int n, float target, float ff, const opening_bracket& b);

template <class FlowAt>
float opening_search(float target, float tol, opening_bracket& b, FlowAt&& flow_at) {
    float ff = 0.5f, ff_high = 0.5f, ff_low = 0.5f, o = b.go_min;
    int n_high = 0, n_low = 0;
    for (int n = 0; n < 50; ++n) {
        o = opening_trial(n, target, ff, b);
        const float q = flow_at(o);
        const bool is_low = opening_bracket_update(target, q, o, b);
        const float err = q > target ? q - target : target - q;
        if (target != 0.0f ? err / (target > 0.0f ? target : -target) <= tol : err == 0.0f) break;
        if (is_low) {
            ++n_low;
            n_high = 0;
            ff_high = 0.5f;
            if (n_low > 2) ff_low *= 0.8f;
            ff = 1.0f - ff_low;
        } else {
            ++n_high;
            n_low = 0;
            ff_low = 0.5f;
            if (n_high > 2) ff_high *= 0.8f;
            ff = ff_high;
        }
    }
    return o;
}

}  // namespace wep
