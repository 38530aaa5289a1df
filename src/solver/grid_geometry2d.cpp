// The geometry of one 2D area: read in order, rescaled and released as one piece.
#include "solver/grid_geometry2d.h"

#include "solver/grid_geometry_read.h"
#include "solver/region_geometry.h"

namespace wep::geometry2d {

void deallocategeometry2d(Geometry2D& g) { regiongeometry::releaseparts(g.grid, g.bdry, g.bath, g.curves); }

void allocategeometry2d(Geometry2D& g) { deallocategeometry2d(g); }

void readgeometry2d(Geometry2D& g, hid_t group, hid_t bcgroup, std::string_view area) {
    regiongeometry::readparts(g.grid, g.bdry, g.bath, g.curves, group, bcgroup, area);
}

void rescalegeometry2d(Geometry2D& g, double f) { regiongeometry::rescaleparts(g.grid, g.bdry, g.bath, g.curves, f); }

void setgridnormaltolerance(Geometry2D& g, double tolerance) { g.gridnormaltolerance = tolerance; }

}  // namespace wep::geometry2d
