// Geometry of a 1D finite-volume region. See fv1d_geometry.h.
#include "solver/fv1d_geometry.h"

#include "solver/fv1d_grid_read.h"
#include "solver/region_geometry.h"

namespace wep::geometry1d {

void deallocategeometry1d(Geometry1D& g) { regiongeometry::releaseparts(g.gridgeom, g.bdrygeom, g.bath, g.ratcurves); }

// Leaves the record empty and sizes nothing, since the sizes come with the data that
// readgeometry1d reads.
void allocategeometry1d(Geometry1D& g) { deallocategeometry1d(g); }

void readgeometry1d(Geometry1D& g, hid_t gridgroup, hid_t bcgroup, std::string_view name) {
    regiongeometry::readparts(g.gridgeom, g.bdrygeom, g.bath, g.ratcurves, gridgroup, bcgroup, name);
}

// Factors compound over calls, so a geometry must be rescaled once per change of units; f = 2
// applied twice makes lengths four times as long.
void rescalegeometry1d(Geometry1D& g, double f) {
    regiongeometry::rescaleparts(g.gridgeom, g.bdrygeom, g.bath, g.ratcurves, f);
}

}  // namespace wep::geometry1d
