// Start openings of the operated gates of an inline structure, given while the steady
// profile computes the initial conditions of an unsteady run, so that they pass the
// initial flow.
//
//   elev_gate_openings  elevation-controlled groups: all at their smallest openings, all at
//                       their largest, then a search on the opening index go (0 .. number of
//                       groups; group k opens over k-1 .. k) alternating interpolation and
//                       bisection, until the flow at the target headwater is within 0.01 %
//                       of the profile flow (101 trials at most)
//   nav_dam_openings    navigation dam at its target pool: first group only at the smallest
//                       setting for low flows, all open for open river, otherwise groups
//                       opened fully one after another and the last one searched (100 trials)
//   nav_start_of        the limits of the dam's first limit set and its setting range
//   wi_beg_operated     the start of an operated structure: target headwater, openings
//                       written into the gate groups and their operation records, the
//                       dam's setting stored
//
// Module data written: mod_un_data::gate_con_a (openings), mod_un_data::nav_dam_con_a
// (current setting), mod_iw::i_weir_c_a (total opening of a dam).
// Units: elevations and openings ft, flows cfs.
#pragma once

#include <functional>
#include <vector>

#include "state/gates_breaches.h"
#include "state/inline_structure.h"

namespace wep {

struct iw_work;
struct job_c;

// Smallest and largest opening of one elevation-controlled group.
struct gate_range {
    float open_min = 0.0f;
    float open_max = 0.0f;
};

// set(g, opening): writes the opening of group g (1-based); flow(): flow at the target
// headwater with the openings written. Returns the number of flow evaluations.
int elev_gate_openings(float qtotal, float target, float elmin_gate, const std::vector<gate_range>& groups,
                       const std::function<void(int, float)>& set, const std::function<float()>& flow);

struct nav_start {
    float pool = 0.0f;        // target pool (headwater) (ft)
    float q_open_riv = 0.0f;  // flow at and above which the river is open
    float q_close = 0.0f;     // flow at and below which only the first group stays open
    float go_max = 0.0f;      // largest setting
    float go_min = 0.0f;      // smallest setting (fraction of the first group's full opening)
};
nav_start nav_start_of(const nav_dam_op& d);

// Sets the openings of the gate groups of iw (flow(): flow at the target pool with the
// current openings) and returns the setting go (open groups, a partly open one by its
// fraction); elmin_gate of iw is lowered to the inverts of the open groups.
float nav_dam_openings(float qtotal, const nav_start& ns, i_weir_i& iw, const std::function<float()>& flow);

void wi_beg_operated(const job_c& jc, iw_work& k, float& wsel);

}  // namespace wep
