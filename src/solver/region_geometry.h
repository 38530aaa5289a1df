// The four parts of a region's geometry, in the one order that the 1D and the 2D regions
// share: the grid, its boundary cells, its property tables and its rating curves.
//
//   regiongeometry::releaseparts(grid, bdry, bath, curves)   frees the four parts
//   regiongeometry::readparts(grid, bdry, bath, curves, group, bcgroup, name)   frees them,
//                       reads the grid, builds its boundary cells from it, reads the tables
//                       over both and reads the rating curves of the region's name
//   regiongeometry::rescaleparts(grid, bdry, bath, curves, f)   the four parts by f
//
// The routines of the grid, boundary and table parts are those of the parts' own
// namespaces (found from the part types), so the 1D and the 2D grid each get theirs; the
// caller includes the headers that declare them.
#pragma once

#include <hdf5.h>

#include <string_view>

#include "solver/grid_rating_curves.h"

namespace wep::regiongeometry {

template <class Grid, class Bdry, class Bath>
void releaseparts(Grid& grid, Bdry& bdry, Bath& bath, ratingcurves::RatingCurves& curves) {
    deallocategridgeometry(grid);
    deallocatebdrygeometry(bdry);
    deallocatebath(bath);
    ratingcurves::deallocateratingcurves(curves);
}

template <class Grid, class Bdry, class Bath>
void readparts(Grid& grid, Bdry& bdry, Bath& bath, ratingcurves::RatingCurves& curves, hid_t group, hid_t bcgroup,
               std::string_view name) {
    releaseparts(grid, bdry, bath, curves);
    readgridgeometry(grid, group, name);
    initbdrygeometry(bdry, grid);
    readbathymetry(bath, group, grid, bdry);
    ratingcurves::readratingcurves(curves, group, bcgroup, name);
}

template <class Grid, class Bdry, class Bath>
void rescaleparts(Grid& grid, Bdry& bdry, Bath& bath, ratingcurves::RatingCurves& curves, double f) {
    rescalegridgeometry(grid, f);
    rescalebdrygeometry(bdry, f);
    rescalebath(bath, f);
    ratingcurves::rescaleratingcurves(curves, f);
}

}  // namespace wep::regiongeometry
