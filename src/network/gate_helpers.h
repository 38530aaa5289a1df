// Services about gates: the opening of a gate series at a time, the move of a gate toward
// a desired opening within its limits and rates, and whether an interior boundary is an
// inline structure with gates.
//
//   gate_time_intrpt(g, t)          current opening of gate series g at time t (hours)
//   gate_con_desired_open_adj(g, clock)  (structures/gate_openings.h) limits the desired
//                                   opening and moves the new opening toward it over the
//                                   step of clock (its single-precision hours)
//   gate_op_found(ibc)              interior boundary ibc is an inline structure with gates
//
// Module data read: varo_ibc::ibc_con,
// mod_data::i_weir_i_a. Written: the gate series' opening; the gate record's desired and
// new openings and its target-missed switch.
// Units: openings in the plan's length unit; rates per minute (above 1e38: no limit).
#pragma once

#include <cstdint>

#include "structures/gate_openings.h"

namespace wep {

struct gate_time;
struct gate_con;

float gate_time_intrpt(gate_time& g, float time);
bool gate_op_found(int32_t ibc);

}  // namespace wep
