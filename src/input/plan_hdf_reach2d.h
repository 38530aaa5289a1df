// Joints of reach ends with a 2D flow area, from the members of "Reach Connections" in the
// area's group of the plan HDF5 file.
//
//   read_un_solver2d_reach(area_group, area, mesh)
//       for every member (in name order) whose "Node Index" is the first or last node of a
//       reach: the reach's upstream or downstream link in mod_reach2d::link_a (faces, face
//       points, their stations on the end cross section, inside and virtual cell of each
//       face, lowest face bottom, unset exchange values) and the reach in the area's
//       reach_con_a; members that cannot be opened or read, or whose node is inside a
//       reach, are skipped; "NO_REACH" (custom_slot::no_reach) ignores every member. Without a mesh the
//       cells and the lowest bottom are left unset.
//
//   check_reach_ends_joined()
//       stops the run when a reach end lies at a 2D flow area (its end node is at the area's
//       storage area) and no member joined it: the reach's flow would leave the model
//       there unseen. Nothing is checked with "NO_REACH" (connections ignored).
//
//   check_reach_connection_areas(file)
//       stops the run when "Reach Connections" lie under a group of "/Geometry/2D Flow
//       Areas" that is no 2D flow area of the plan (no storage area of that name is one):
//       its reach ends would be left unjoined
//
// Stops the run (HDF error lines, "Subroutine READ_UN_Q2D") on a member of a reach end that
// is not a storage-area end at this area, a node outside the model, an end joined twice,
// attribute lengths that do not match, and faces or face points outside the mesh or faces
// that are not on the area's perimeter.
#pragma once

#include <hdf5.h>

#include "input/plan_hdf_q2d.h"
#include "state/q2d_area.h"

namespace wep {

void read_un_solver2d_reach(hid_t area_group, q2d_area& area, const q2d_line_mesh& mesh);
void check_reach_ends_joined();
void check_reach_connection_areas(hid_t file);

}  // namespace wep
