// The finite-volume network in a restart file: the state of its region, which the sections'
// stages and flows do not give back (a cell's water surface is not the mean of its two
// sections', and a face velocity is the step's own, not its flow over the section's area).
//
//   q1d_restart_write(st, region, w)   the network's block: I4 cells, I4 faces, I4 sides;
//                               R8 water surface of every cell, R8 velocity of every section
//                               face, R8 flow of every face and side, R8 water each cell is
//                               owed (ft^3), as the region's last step left them (a file
//                               without the owed list is read as owing none: a file written
//                               before the list was kept); the block of q1d_restart_write_none when the
//                               region has no state yet
//   q1d_restart_write_none(w)   the block of a run without a state of the network (a plan that
//                               solves its network by the four-point scheme, or a region that
//                               has solved no step): the three counts 0. A finite-volume plan
//                               that reads it loads its region from the sections' stages; a
//                               file without the block is refused (restart_reader.h)
//   q1d_restart_read(region, r, end)   reads such a body (ending at offset end) into the region's
//                               engine and marks it restored, so that the run's first step
//                               continues from it; counts that differ from the region's grid,
//                               and a value that is not finite (a cell water surface beyond
//                               1e6 ft), stop the run naming the file, the block and the value
//
// The region is the network's (mod_q1d::solverregion): its grid counts, engine cell surfaces,
// face velocities and face flows, hydraulic set-up start arrays. Units: ft, ft/s, ft^3/s.
#pragma once

#include <cstddef>

#include "core/binary_stream.h"
#include "solver/fv1d_region.h"

namespace wep {

struct q1d_step_state;

void q1d_restart_write(const q1d_step_state& st, const solverregion1d::SolverRegion1D& region, BinaryWriter& w);
void q1d_restart_write_none(BinaryWriter& w);
void q1d_restart_read(solverregion1d::SolverRegion1D& region, BinaryReader& r, std::size_t end);

}  // namespace wep
