// Modified Puls sections of reaches: hydrologic routing of a run of consecutive nodes by
// the storage equation over profile tables, and the rows that place such a section in the
// network matrix of a Newton iteration.
//
//   modpuls_route_reach(M, Q, dt, Ztw, Ztw0)   first-use initialisation of a section's tables,
//                                           then routing of inflow Q (Q out: outflow)
//   modpuls_rt(Q, dt, first, last, Ztw, Ztw0)   routing from the first to the last node
//   modpuls_rt3(...)                        storage equation of one subreach, solved for Q2
//   matrix_modpuls(cx, w, reach)            all rows of a reach holding sections (cx: the rows'
//                                           context, network/network_rows_context.h; w: the
//                                           reach-end rows' work, network/network_work.h)
//   matrix_upbnd(cx, reach)                 inflow (or stage) at the upstream end of such a reach
//   modpuls_route(cx, M, Q, s, e)           routing, tailwater derivative and the section rows
// Bookkeeping of the sections around the iteration (called by the iteration control,
// the minimum-error fallback and the step-end update):
//   modpuls_changes_to_nodes()              dz, dq of every section node from its table
//   modpuls_copy_best()                     current values of sections and tables -> best
//   modpuls_use_best()                      best changes -> current (minimum-error fallback)
//   modpuls_update_node(n)                  step-end update of a section node; false: not one
//   modpuls_update_reaches()                step-end copies of the section records
//
// Module data: mod_un_data::modpuls_con, modpuls_reach_a, modpuls_ics_pt_a, modpuls_tab_a,
// modpuls_tab_tw_a (scratch copies), q_lat_ics_prev_a; mod_ccomp::z, dz, q, dq, irowz, asky,
// b, vavg (the rows read and write z, dz, q, dq, irowz and b, theta and the step's clock, its
// length in seconds, through the rows context cx); mod_cbnd reach ends; node records (reach lengths). Units: ft, cfs, ft2, seconds for the step inside the
// routing.
// Not re-entrant.
#pragma once

#include <cstdint>

#include "core/array.h"

namespace wep {

struct boundary_work;
struct rows_context;

struct modpuls_reach;
struct modpuls_tab;

// Result of routing a section: outflow and whether the tailwater governed.
struct modpuls_route_result {
    float q = 0.0f;               // outflow of the last subreach (cfs)
    bool is_tw_control = false;   // the tailwater governed a subreach
};

modpuls_route_result modpuls_route_reach(modpuls_reach& m, float q, float dt, float ztw, float ztw0);
modpuls_route_result modpuls_rt(float q, float dt, int32_t first, int32_t last, float ztw, float ztw0);

// Inputs and outputs of one subreach solution.
struct modpuls_rt3_in {
    float dt = 0.0f;        // step (s)
    int32_t ics1 = 0;       // upstream node
    int32_t ics2 = 0;       // node
    float lch = 0.0f;       // channel length (ft)
    float lov = 0.0f;       // mean overbank length (ft)
    float ztw = 0.0f;       // tailwater stage (-3.4e38: none)
    float q1p = 0.0f;       // inflow at the start of the step
    float v0 = 0.0f;        // storage at the start of the step (ft3)
    float q1 = 0.0f;        // inflow now
    float q2p = 0.0f;       // outflow at the start of the step
};
struct modpuls_rt3_out {
    float q2 = 0.0f, z2 = 0.0f;
    float ac2 = 0.0f, av2 = 0.0f, s2 = 0.0f;
    bool is_tw_control = false;
};
modpuls_rt3_out modpuls_rt3(const modpuls_rt3_in& in, const modpuls_tab& r1, modpuls_tab& r2);

void matrix_modpuls(const rows_context& cx, boundary_work& w, int32_t reach);

struct upbnd_value {
    bool is_flow = false;   // the upstream end gives a flow
    float q = 0.0f;
    float z = 0.0f;
};
upbnd_value matrix_upbnd(const rows_context& cx, int32_t reach);

void modpuls_route(const rows_context& cx, int32_t section, float& q, int32_t s, int32_t e);

void modpuls_changes_to_nodes();
void modpuls_copy_best();
void modpuls_use_best();
bool modpuls_update_node(int32_t n);
void modpuls_update_reaches();

// Table look-ups: stage of record r at flow q, and the upstream stage (the stages of the
// record before r over r's flows).
float modpuls_stage(const modpuls_tab& r, float q);
float modpuls_stage_up(const modpuls_tab& up, const modpuls_tab& r, float q);

}  // namespace wep
