// The static geometry of one 2D flow area as one piece: mesh, boundary, sub-grid tables,
// rating curves and the grid normal tolerance.
//
//   geometry2d::Geometry2D        the record (tolerance 1e-10 when new)
//   readgeometry2d(g, group, bcgroup, area)   releases the four parts, then reads the
//                                 mesh, derives the boundary, reads the tables and curves
//   rescalegeometry2d(g, f)       the four parts by f (3.28084 once for a metric project)
//   deallocategeometry2d(g), allocategeometry2d(g)   release the four parts
//   setgridnormaltolerance(g, t)  stores the tolerance
//
// The parts hold views into each other (the tables view the mesh's face arrays and the
// boundary flags): the record must stay in place while the run uses it.
#pragma once

#include <hdf5.h>

#include <string_view>

#include "solver/grid_bathymetry.h"
#include "solver/grid_bdry_geometry.h"
#include "solver/grid_geometry.h"
#include "solver/grid_rating_curves.h"

namespace wep::geometry2d {

inline constexpr double metric_factor = 3.28084;  // ft per m

struct Geometry2D {
    double gridnormaltolerance = 1.0e-10;  // tolerance of the face-gradient set-up
    gridgeometry::GridGeometry grid;        // the mesh
    bdrygeometry::BdryGeometry bdry;        // boundary cells and face points
    gridbathymetry::GridBathymetry bath;    // sub-grid tables
    ratingcurves::RatingCurves curves;      // rating curves of the area's boundaries
};

void readgeometry2d(Geometry2D& g, hid_t group, hid_t bcgroup, std::string_view area);
void rescalegeometry2d(Geometry2D& g, double f);
void deallocategeometry2d(Geometry2D& g);
void allocategeometry2d(Geometry2D& g);
void setgridnormaltolerance(Geometry2D& g, double tolerance);

}  // namespace wep::geometry2d
