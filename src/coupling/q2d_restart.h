// The state of the 2D flow areas in a restart file: written after the structure sections,
// read back into the areas of the same plan.
//
//   q2d_restart_write(run, w)   per area of run, in area order: L4 wet flag; I4 cells,
//                               I4 face points, I4 faces of its mesh; R8 water surface of every
//                               cell; L4 shallow-water flag; R8 normal velocity of every face;
//                               then per reach linked to the area (the area's reach list) eight
//                               R4 link values, upstream end first, each end as
//                               stage imposed, flow imposed, area's stage, area's flow; then
//                               per structure that gives the area a stage (the area's list
//                               order) I4 its segment count and R8 per segment the volume in
//                               flight the river still owes (nothing for an area without such
//                               structures)
//   q2d_restart_read(run, r, mesh_differs)
//                               reads the same items into the areas of run; mesh counts that
//                               differ from an area's mesh call mesh_differs(area name), which
//                               must stop the run, before anything of that area is read; then
//                               the area restarts from the surfaces and velocities read (start
//                               of step, cell state, starting velocities), its single-precision
//                               copies are refreshed and the lateral structures joined to it
//                               take the water surfaces of their 2D sides from its cells; the
//                               volumes in flight go to the stage-form structures, for the
//                               run's first step; a segment count that differs from the
//                               structure's stops the run
//   q2d_restart_area_count(run) the areas run holds (0 without 2D areas)
//   q2d_restart_step_write(run, w)   the block of the areas' step results (after the last
//                               section): I4 areas; per area the flows of its boundary and
//                               internal-flow cells that have one (I4 count, then I4 cell and R8
//                               flow), the face velocities its step's end set apart from the
//                               engine's (I4 count, then I4 face and R4 velocity), its face bed
//                               shear at the state written (I4 count, R4 each; 0 without the
//                               shear output); nothing without areas
//   q2d_restart_step_read(run, r, end)   reads that body (ending at offset end): the cells'
//                               flows, from them the boundary lines' flows and water surfaces
//                               (no volume), the face velocities, and the shear, which stands
//                               until the area's next step; a count that does not fit the area
//                               stops the run naming the file, the block, the area and the item
//
// Writing or reading with no run (a plan with 2D areas whose areas were not set up) stops
// the run.
//
// Module data: the areas of the run given (regions, area states, links),
// mod_q2d::q2d_area_a (equation set, reach list), mod_reach2d::link_a (reach-end exchange
// values); mod_q2d::is_q2d_wet is set when a wet area is read.
// Units: ft, ft/s, ft^3/s.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/binary_stream.h"

namespace wep {

struct q2d_run;

int32_t q2d_restart_area_count(const q2d_run* run);
void q2d_restart_write(const q2d_run* run, BinaryWriter& w);
void q2d_restart_read(q2d_run* run, BinaryReader& r, const std::function<void(const std::string& area)>& mesh_differs);
void q2d_restart_step_write(const q2d_run* run, BinaryWriter& w);
void q2d_restart_step_read(q2d_run* run, BinaryReader& r, std::size_t end);

}  // namespace wep
