// Services about gates and structures: the opening of a gate series at a time, the move of a
// gate toward a desired opening within its limits and rates, whether an interior boundary is
// an inline structure with gates, and the stability factors of a structure's rows.
//
//   gate_time_intrpt(g, t)          current opening of gate series g at time t (hours)
//   gate_con_desired_open_adj(g, clock)  (structures/gate_openings.h) limits the desired
//                                   opening and moves the new opening toward it over the
//                                   step of clock (its single-precision hours)
//   gate_op_found(ibc)              interior boundary ibc is an inline structure with gates
//   stab_factors(ibc)               the three stability factors of structure ibc's rows (its
//                                   table's words 1013-1015, else the run's defaults)
//
// Module data read: varo_ibc::ibc_con, sp (structure tables),
// mod_data::i_weir_i_a, c_job_cont (the stability factors' defaults). Written: the gate series' opening; the gate record's desired and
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

struct stab_factor_values {
    float dsfstab = 0.0f;
    float dwfstab = 0.0f;
    float dwfx = 0.0f;
};
stab_factor_values stab_factors(int32_t ibc);

}  // namespace wep
