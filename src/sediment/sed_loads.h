// Boundary and lateral sediment loads: the mass one load record adds to the mass entering
// a sediment section in one computation increment, or, for a diversion, takes from it.
//
//   sed_get_load   one load record for the increment: by grain class per profile or per
//                  class series; a total load per profile, from a time series or from the
//                  rating table (log interpolation, constant above the table, linear from
//                  the origin below its first flow), spread over the classes by the
//                  table's gradation at that load; the diversion of a negative lateral
//                  inflow; the diversion of a lateral structure
//
// Module data read: mod_sed::is_unsteady_sed (the run kind: the unsteady sediment mode, else
// the quasi-unsteady run), mod_data::npr (the flow
// profile in force, which the quasi-unsteady driver sets from job_c.npr), the node flows of
// that profile (md_node), mod_ibc::node2ics,
// mod_un_data::hydro_lat_a (lateral inflow hydrographs: flow per profile or current flow,
// first computational section, the fraction at each section of a uniform inflow) and
// mod_un_data::q_lat_ics_a (lateral flow of each computational interval).
// Units: masses tons, loads tons/day, flows cfs, times h (sed_con.dt, time_beg, ...).
#pragma once

#include <cstdint>

#include "core/fixed_array.h"
#include "state/mod_sed.h"
#include "state/mod_sed_loads.h"

namespace wep {

// Adds the increment's mass of load record `load` at `node` to mass (classes 1..20; the
// total in element 21 is not touched), or removes a diversion's mass from it. q_ch is the
// flow of the section's movable bed (the middle q_sub_a of its averaged hydraulics); the
// diversion of a negative hydrograph flow overwrites it with the node's flow. No failure
// path: a load that does not apply adds nothing, and no class becomes negative.
void sed_get_load(const sed_con_rec& con, int32_t node, const sed_load& load, Fixed1<float, num_class_all>& mass,
                  float& q_ch);

}  // namespace wep
