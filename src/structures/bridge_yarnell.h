// Yarnell method: the upstream water surface of a bridge with piers in low flow, the known
// downstream water surface plus the empirical drop through the piers
//   h = 2K (K + 10 omega - 0.6)(alpha + 15 alpha^4) V^2 / 2g,
// with K the pier shape coefficient, omega the velocity head over the hydraulic depth at the
// downstream section, alpha the pier share of the flow area at the upstream face and V the
// downstream mean velocity.
//
//   b_y_h      the drop
//   b_y_drag   the drag coefficient that goes with K (for the specific force after the piers)
//   b_y_omeg   omega and V of section 4 at a water surface
//   b_y_alph   alpha of section 2 at a water surface
//   b_yarnel   upstream water surface and energy for the flow
//   b_d_y      the method: stops without piers or coefficient, validity, specific force
//              after pier impact
//
// Trace: above level 2 the answer's water surface with omega, V, alpha and the drop; above
// level 1, when the answer reaches the low chord of section 2, the specific force after pier
// impact against that of the bridge flowing full and whether the answer holds.
// Flags: warning 79 (answer held at critical depth), note 7 (answer not valid).
// Stops: codes 3 (no coefficient) and 5 (no piers).
#pragma once

#include "structures/bridge_records.h"

namespace wep {

float b_y_h(float k, float omega, float alpha, float v);
// Linear through (0.9, 1.33) and (1.25, 2.0), limited to 1.0..2.0.
float b_y_drag(float k);

struct br_y_omega {
    float omega = 0.0f;
    float v = 0.0f;
};
br_y_omega b_y_omeg(float ws, float q, xs_i& sec4, xs_o& work);
float b_y_alph(float ws, xs_i& sec2, xs_i& open2, xs_o& work);

struct br_y_answer {
    float ws = 0.0f;     // upstream water surface (ft)
    float eg = 0.0f;     // upstream energy, with loss_extra when defined (ft)
    float ws_ds = 0.0f;  // downstream water surface the drop starts from (ft)
    float omega = 0.0f;  // downstream velocity head over hydraulic depth
    float v = 0.0f;      // downstream mean velocity (ft/s)
    float alpha = 0.0f;  // pier share of the flow area
    float h = 0.0f;      // the drop (ft)
};
br_y_answer b_yarnel(br_run& r);

// Runs the method into column 2 of ws.
void b_d_y(br_run& r, ws_sec& ws);

}  // namespace wep
