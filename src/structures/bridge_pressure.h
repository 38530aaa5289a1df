// Pressure flow through a bridge opening. With both faces submerged the opening is an
// orifice: E_us = WS_ds + (Q / (C A))^2 / 2g. With the downstream face free it is a sluice
// gate: Q = Cd A_us sqrt(2g (Y - Z/2 + hv)), Y the upstream depth and Z the opening height
// above the opening's mean bed, solved for the upstream water surface.
//
//   b_pr_slc   sluice coefficient from the curve of Y/Z
//   b_pr_slq   flow of the sluice-gate equation for an upstream water surface
//   b_pr_sl    upstream water surface of sluice-gate flow (growth search, then bisection)
//   b_prssr    upstream energy of pressure flow for a flow through the opening
//
// Flags: warnings 42 (sluice iteration failed) and 43 (the same inside the pressure-and-weir
// iteration), notes 16 and 17 (answer below the top of the opening). Stops: codes 6 (no
// orifice coefficient) and 7 (no sluice coefficient and no table).
// Trace (the run's trace unit; level and layout chosen here): above level 2, once per
// b_prssr, " PRESSURE FLOW  EG =" with the upstream energy (F10.2), then for an orifice
// "  H =" and its head (F10.3), for a sluice gate "  SLUICE = T  Q =" and the flow (F12.2).
#pragma once

#include "structures/bridge_records.h"

namespace wep {

float b_pr_slc(float y_z);
float b_pr_slq(br_run& r, float ws);
float b_pr_sl(br_run& r, float q, float ws_try);
// q: flow through the opening. The upstream energy; is_press_bad and is_no_weir_p of br_c
// tell a bad or failed answer.
float b_prssr(br_run& r, float q);

}  // namespace wep
