// Families of rating curves of culvert crossings, bridges and multiple-opening nodes from
// the engine's own steady crossing hydraulics, so that the unsteady run's crossings agree
// with the steady profile.
//
//   has_crossings(m)            the model has a culvert crossing, a bridge, a
//                               multiple-opening node or a culvert connection
//   crossing_flow_range(m, s)   the largest flow of the family of structure s: twice the
//                               largest flow that reaches the structure's reach (peaks of
//                               the flow hydrographs and lateral inflows upstream of it,
//                               at least the reach's initial flow; at least 1 cfs)
//   crossing_low_flow(m, s)     the lowest flow of the plan at structure s: the least values
//                               of the flow hydrographs and lateral inflows upstream of it
//                               added up, else the reach's initial flow
//   crossing_families(m, dir)   writes the plan (without its sediment data) into dir (a
//                               scratch directory), reads it back through the engine's
//                               readers in this process and
//                               replaces the family of every culvert crossing, bridge and
//                               multiple-opening node by one computed at its structure
//                               node through the steady profile's structure-node routine:
//                                 free flow    the headwater (water surface of the section
//                                              before the node) for 0 and 119 flows up to
//                                              the largest, q_max (k/119)^p, p = 2 or more
//                                              (at most 4) so that 8 of them lie at or
//                                              below the lowest flow; the section after
//                                              the node at critical depth
//                                 submerged    for 20 tailwaters (water surface of the
//                                              section after the node) from its invert to
//                                              the highest free headwater at depths
//                                              growing as (j/20)^2, the headwater for
//                                              every other one of the same flows and the
//                                              largest, the tailwater never below
//                                              critical depth
//                               A culvert connection between two storage areas gets
//                               its family from the steady connection routine instead:
//                               the flow between the two areas' levels, free (the
//                               downstream area at the lowest downstream invert) and for
//                               40 downstream levels up to the top, 60 upstream levels each.
//                               Values are rounded to the 16-column fields. The module
//                               state of the engine is reset afterwards (its data; hooks
//                               and the output sink stay as the caller had them), and the
//                               engine's host lines go nowhere meanwhile. A stop of the
//                               engine throws std::runtime_error with its message lines.
//
// Feet, cfs.
#pragma once

#include <string>

#include "planbuilder/plan_model.h"

namespace wep::planbuilder {

bool has_crossings(const PlanModel& m);
double crossing_flow_range(const PlanModel& m, const Structure& s);
double crossing_low_flow(const PlanModel& m, const Structure& s);
void crossing_families(PlanModel& m, const std::string& dir);

}  // namespace wep::planbuilder
