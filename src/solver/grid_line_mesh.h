// The mesh of a 2D area as the boundary-line placement of the plan reader takes it:
// the area's mesh and sub-grid tables read from its group by the mesh readers, brought
// to ft in a metric project, and handed over as face points, face cells, the cells
// around each face point and the lowest elevation of each cell.
//
//   grid_line_mesh(area, group)     the mesh of one area (1-based ids); the plan reader takes
//                                   it through the run's reading calls (run/run_wiring.h)
#pragma once

#include <hdf5.h>

#include <cstdint>

#include "input/plan_hdf_q2d.h"

namespace wep {

q2d_line_mesh grid_line_mesh(int32_t area, hid_t group);

}  // namespace wep
