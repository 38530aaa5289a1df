// Bridge method driver and the choice of the answer.
//
//   b_driver   runs the selected methods in their fixed order, chooses the low-flow answer,
//              runs pressure flow when the choice calls for it and fixes the final method
//   b_d_chck   choice among the computed low-flow answers and the pressure-flow test
//   b_d_end    final method of a subcritical answer, weir values, copies into br_o
//   b_d_e_sp   final method of a supercritical answer
//
// Trace: "**** B_DRIVER ****" and "**** B_D_END ****" lines (with their exit lines) above
// level 2; the table of each method computed above level 1 and the closing lines above
// level 0 (b_d_log, bridge_energy.h).
// Flags: warnings 18, 19, 80; notes 7, 8. A subcritical bridge with contracted-opening data
// runs that method last when the caller supplies its records (co); without them it gets the
// other methods' answer.
#pragma once

#include "structures/bridge_records.h"

namespace wep {

struct co_run;  // records of the contracted-opening method

// Working values of one choice (reset at each call).
struct br_choice {
    float wsel_high = -undefined, wsel_low = -undefined, eg_low = -undefined;
    float wsel_press = -undefined, eg_press_t = -undefined;
    int32_t method_high = 0, method_pick = 0, method_low_flow = 0;
    bool is_perched = false;
};

void b_driver(br_run& r, ws_sec& ws, co_run* co = nullptr);
br_choice b_d_chck(br_run& r, ws_sec& ws);
void b_d_end(br_run& r, ws_sec& ws);
void b_d_e_sp(br_run& r, ws_sec& ws);

}  // namespace wep
