// Reading a 1D finite-volume grid and its property tables from a group of an HDF5 file.
//
//   gridgeometry1d::readgridgeometry(g, group, area)   the nine grid datasets ("Cells Lengths",
//                                 "Cells Surface Area", "Faces Lengths", "Faces Cell Indexes",
//                                 "Sides Cell Indexes", "Junction Info" and the three branch
//                                 datasets), then readjunctiondata, computecellfaces,
//                                 computecellsides
//   gridgeometry1d::computecellfaces(g)   cell codes and cross-section faces from the face cells
//   gridgeometry1d::computecellsides(g)   every cell's side list from the side cells
//   gridbathymetry1d::readbathymetry(b, group, g, bdry)   the six table datasets into the
//                                 bathymetry (surface areas from the volume steps, hydraulic
//                                 radii, n times 3.28084^(-1/3), cell bottoms, inverts, steps)
//
// Indices in the file count from 0. Every index is checked against its range before
// anything is written, a junction's branch rows (its second "Junction Info" value the first
// row counted from 1, its third the count, at most 8) must lie in the branch datasets, the
// table counts must agree with the grid, every (start, count) must lie in its values and the
// elevations of a table must increase. A failure ends the run through err_mod_write with the
// reader's word ("READGridGeometry", "READJunctionDataInfo", "ComputeCellFaces",
// "READBathymetry", "READBathCellInfo", "READBathFaceInfo") and a line naming the dataset
// and row; a junction of more than 8 branches through err_mod_write_maxcell; a Manning's n
// that is not positive through err_mod_write_manning. Values are taken in the file's units.
#pragma once

#include <hdf5.h>

#include <string_view>

#include "solver/fv1d_bathymetry.h"
#include "solver/fv1d_grid_bdry.h"
#include "solver/fv1d_grid_geometry.h"

namespace wep {

namespace gridgeometry1d {
void readgridgeometry(GridGeometry1D& g, hid_t group, std::string_view area);
void readjunctiondata(GridGeometry1D& g, hid_t group, std::string_view area);
void computecellfaces(GridGeometry1D& g);
void computecellsides(GridGeometry1D& g);
}  // namespace gridgeometry1d

namespace gridbathymetry1d {
void readbathymetry(GridBathymetry1D& b, hid_t group, const gridgeometry1d::GridGeometry1D& g,
                    const bdrygeometry1d::BdryGeometry1D& bdry);
void readbathcellinfo(GridBathymetry1D& b, hid_t group, const gridgeometry1d::GridGeometry1D& g);
void readbathfaceinfo(GridBathymetry1D& b, hid_t group);
}  // namespace gridbathymetry1d

}  // namespace wep
