// Warnings of the plan builder about a plan it writes but whose network the engine meets at
// the edge of what its equations describe. They are messages, not refusals: the files are
// written all the same.
//
//   lowest_plan_flow(m)        the least positive flow the plan gives (the reaches' starting
//                              flows and the flows of their flow hydrographs; 0 when none is
//                              positive), cfs
//   normal_depth(xs, q, s)     depth of q in section xs at friction slope s (Manning, ft; the
//                              section's ground extended by walls); 0 for q <= 0
//   junction_drop_warnings(m)  one line per reach end that sits above the start of a reach
//                              leaving its junction by more than half the normal depth of the
//                              plan's lowest flow in the end's last section, at the bed slope
//                              of the reach's last segment (else of the whole reach, else of
//                              the reach below; none when no bed falls)
//   plan_value_warnings(m)     one line per value a plan most likely holds by a slip: an upstream
//                              flow hydrograph that falls below zero, a downstream rating curve
//                              that ends below the plan's peak inflow (the sum of the largest
//                              flows of its inflow series), a Manning's n above 0.3, a channel
//                              length more than three times the longer overbank length beside it,
//                              a gate's sill more than 1 ft below the lowest ground of the two
//                              cross sections beside its structure, an output interval shorter
//                              than the fixed computation interval or not a whole number of
//                              them (with the interval the engine then writes at)
//
// The model is in internal units (feet, cfs); the lines give elevations and flows in the
// plan's units.
#pragma once

#include <string>
#include <vector>

#include "planbuilder/plan_model.h"

namespace wep::planbuilder {

double lowest_plan_flow(const PlanModel& m);
double normal_depth(const CrossSection& xs, double q, double slope);
std::vector<std::string> junction_drop_warnings(const PlanModel& m);
std::vector<std::string> plan_value_warnings(const PlanModel& m);

}  // namespace wep::planbuilder
