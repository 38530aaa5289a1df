// The critical stage of a network cross section, from the section's property tables:
// the stage at which a flow passes with a Froude number of 1 (Q^2 T = g A^3, T the top
// width and A the flow area of the table at that stage, the Froude number of the reach
// rows), and how it moves with the flow.
//
//   critical_stage(t, ics, q)   critical stage of section ics (its property table t) at flow |q|
//                               and d(stage)/dQ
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
};

critical_stage_result critical_stage(const cvar_xs& t, int32_t ics, float q);

}  // namespace wep
