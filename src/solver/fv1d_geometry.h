// Geometry of a 1D finite-volume region (`Geometry1D`): its grid topology, boundary cells,
// property tables and rating curves, read, rescaled and released together.
//
//   geometry1d::readgeometry1d(g, gridgroup, bcgroup, name)   frees the four parts, reads the
//                       grid, builds its boundary cells, reads the tables, reads the rating
//                       curves whose datasets begin with "SA: " and the region's name
//   geometry1d::allocategeometry1d(g), deallocategeometry1d(g)   free the four parts
//   geometry1d::GeometryViews1D, bindgeometryviews(v, g), cleargeometryviews(v)   the record
//                       and its boundary-cell lists as the coefficient data view them
//   geometry1d::rescalegeometry1d(g, f)   lengths times f (tables: areas f^2, volumes f^3;
//                       rating curves: stages f, flows f^3)
#pragma once

#include <hdf5.h>

#include <string_view>

#include "solver/fv1d_bathymetry.h"
#include "solver/fv1d_grid_bdry.h"
#include "solver/fv1d_grid_geometry.h"
#include "solver/grid_rating_curves.h"

namespace wep::geometry1d {

struct Geometry1D {
    gridgeometry1d::GridGeometry1D gridgeom;
    bdrygeometry1d::BdryGeometry1D bdrygeom;
    gridbathymetry1d::GridBathymetry1D bath;
    ratingcurves::RatingCurves ratcurves;
};

// The region's geometry as the coefficient data of both equation sets view it (not owned):
// the record and the lists of its boundary cells.
struct GeometryViews1D {
    Geometry1D* geom = nullptr;
    const Array1<int32_t>* facebdrycell = nullptr;
    const Array1<int32_t>* bdrycellface = nullptr;
    const Array1<int32_t>* bdrycellinner = nullptr;
};
inline void bindgeometryviews(GeometryViews1D& v, Geometry1D& g) {
    v.geom = &g;
    v.facebdrycell = &g.bdrygeom.facebdrycell;
    v.bdrycellface = &g.bdrygeom.bdrycellface;
    v.bdrycellinner = &g.bdrygeom.bdrycellinner;
}
inline void cleargeometryviews(GeometryViews1D& v) { v = GeometryViews1D{}; }

void readgeometry1d(Geometry1D& g, hid_t gridgroup, hid_t bcgroup, std::string_view name);
void allocategeometry1d(Geometry1D& g);
void deallocategeometry1d(Geometry1D& g);
void rescalegeometry1d(Geometry1D& g, double f);

}  // namespace wep::geometry1d
