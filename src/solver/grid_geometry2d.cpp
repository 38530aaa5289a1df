// The geometry of one 2D area: read in order, rescaled and released as one piece.
#include "solver/grid_geometry2d.h"

#include "solver/grid_geometry_read.h"

namespace wep::geometry2d {

void deallocategeometry2d(Geometry2D& g) {
    gridgeometry::deallocategridgeometry(g.grid);
    bdrygeometry::deallocatebdrygeometry(g.bdry);
    gridbathymetry::deallocatebath(g.bath);
    ratingcurves::deallocateratingcurves(g.curves);
}

void allocategeometry2d(Geometry2D& g) { deallocategeometry2d(g); }

void readgeometry2d(Geometry2D& g, hid_t group, hid_t bcgroup, std::string_view area) {
    deallocategeometry2d(g);
    gridgeometry::readgridgeometry(g.grid, group, area);
    bdrygeometry::initbdrygeometry(g.bdry, g.grid);
    gridbathymetry::readbathymetry(g.bath, group, g.grid, g.bdry);
    ratingcurves::readratingcurves(g.curves, group, bcgroup, area);
}

void rescalegeometry2d(Geometry2D& g, double f) {
    gridgeometry::rescalegridgeometry(g.grid, f);
    bdrygeometry::rescalebdrygeometry(g.bdry, f);
    gridbathymetry::rescalebath(g.bath, f);
    ratingcurves::rescaleratingcurves(g.curves, f);
}

void setgridnormaltolerance(Geometry2D& g, double tolerance) { g.gridnormaltolerance = tolerance; }

}  // namespace wep::geometry2d
