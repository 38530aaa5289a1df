// The critical stage of a network cross section, from the section's property tables:
// the stage at which a flow passes with a Froude number of 1 (Q^2 T = g A^3, T the top
// width and A the flow area of the table at that stage, the Froude number of the reach
// rows), and how it moves with the flow.
//
//   critical_stage(t, ics, q)   critical stage of section ics (its property table t) at flow |q|
//                               and d(stage)/dQ
//   critical_condition(t, ics, q, z_now, zc)
//                               the condition that the section passes critical flow, about its
//                               flow q > 0 and stage z_now now (zc: its critical stage at q)
//   critical_flow_condition(t, ics, q, z_now, zc)
//                               the same in the flow's form wherever the stage lies in the table
//
// Where the section's critical flow sqrt(g A^3 / T) falls as the stage rises (the top width
// leaps as the water spreads over a floodplain), the lowest critical stage leaps with the flow:
// from the stage at which the critical flow last peaked (the bank) to the stage at which it
// reaches that peak again above. Between the two the section passes at most that peak flow
// critically, whatever its stage: the critical condition is then the flow's, Q = M(z), M the
// largest critical flow of the stages up to z (continuous, flat over the leap), and a
// condition on the stage z = zc(Q), linearised across the leap, would send the iterations from
// one side of it to the other. critical_condition gives that flow condition where the stage
// now lies on the leap or the leap lies between it and zc, else zc itself.
//
// Module data read: mod_data::gravity; the lookups are those of cvar (network_properties.h)
// of section ics, made only at stages inside the rows of its table t, so that they add no
// extrapolation or below-invert diagnostics.
#pragma once

#include <cstdint>

#include "state/xs_tables.h"

namespace wep {

struct critical_stage_result {
    bool is_found = false;  // false: no flow, or the critical stage lies above the table
    float z = 0.0f;         // critical stage (ft)
    float dz_dq = 0.0f;     // d(critical stage)/dQ (ft/cfs), of the sign of q
    // The condition's weight of the stage correction: the condition on the corrections is
    // theta (stage_weight dZ - dz_dq dQ) = z - (stage now); 0 where the section passes a fixed
    // flow whatever its stage (critical_condition).
    float stage_weight = 1.0f;
    bool is_flow_form = false;  // the flow's condition Q = M(z) (critical_condition)
};

// The share by which the critical flow must fall below its peak for the leap to count (the
// table's interpolation leaves smaller wiggles).
inline constexpr double critical_dip_share = 1e-3;

// The top width the critical condition takes below the table's first point, where the lookup
// scales the first point's values by the depth over that point's height: its area grows
// linearly from the invert, as in a channel of the first point's area over its height wide,
// while its top width grows from none, as in a wedge. table: the lookup's top width (the
// wedge's). area_slope: the area's rate of change, that width, at which the specific energy of
// the rows, z + Q^2 / (2 g A^2), is least (Q^2 dA/dz = g A^3); the wedge's top width put a
// shallow end's critical depth at 0.4 of its own in a 50 ft rectangle whose first point lies
// 0.4 ft up, the end running out at Froude 3.8. Above the first point both are the table's.
enum class shallow_width { table, area_slope };

critical_stage_result critical_stage(const cvar_xs& t, int32_t ics, float q, shallow_width w = shallow_width::table);
// The same, the lowest critical stage at or above z_from (the search starts there, or at the
// invert where z_from lies below it).
critical_stage_result critical_stage_above(const cvar_xs& t, int32_t ics, float q, float z_from,
                                           shallow_width w = shallow_width::table);

critical_stage_result critical_condition(const cvar_xs& t, int32_t ics, float q, float z_now,
                                         const critical_stage_result& zc);
// The same condition in the flow's form, Q = M(z), wherever the stage now lies within the
// table's rows (zc where it does not, or where q is not positive): away from the leap it holds
// at the same stage and flow as zc, so that a row may keep the flow form through the
// iterations of a step once it has taken it.
critical_stage_result critical_flow_condition(const cvar_xs& t, int32_t ics, float q, float z_now,
                                              const critical_stage_result& zc);

// The step whose iterations took a control's flow form.
struct critical_form_hold {
    double stamp = -1.0e300;
};
// critical_condition of the step ending at step_end, held: once an iteration of the step has
// taken the flow form, the step's later iterations keep it (critical_flow_condition), whatever
// their stages; the flow form's stage weight is 1, on the flat of M as off it.
critical_stage_result held_critical_condition(const cvar_xs& t, int32_t ics, float q, float z_now,
                                              const critical_stage_result& zc, double step_end,
                                              critical_form_hold& hold);

}  // namespace wep
