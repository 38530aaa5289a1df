// Geometry of a 1D finite-volume region. See fv1d_geometry.h.
#include "solver/fv1d_geometry.h"

#include "solver/fv1d_grid_read.h"

namespace wep::geometry1d {

void deallocategeometry1d(Geometry1D& g) {
    gridgeometry1d::deallocategridgeometry(g.gridgeom);
    bdrygeometry1d::deallocatebdrygeometry(g.bdrygeom);
    gridbathymetry1d::deallocatebath(g.bath);
    ratingcurves::deallocateratingcurves(g.ratcurves);
}

void allocategeometry1d(Geometry1D& g) { deallocategeometry1d(g); }

void readgeometry1d(Geometry1D& g, hid_t gridgroup, hid_t bcgroup, std::string_view name) {
    deallocategeometry1d(g);
    gridgeometry1d::readgridgeometry(g.gridgeom, gridgroup, name);
    bdrygeometry1d::initbdrygeometry(g.bdrygeom, g.gridgeom);
    gridbathymetry1d::readbathymetry(g.bath, gridgroup, g.gridgeom, g.bdrygeom);
    ratingcurves::readratingcurves(g.ratcurves, gridgroup, bcgroup, name);
}

void rescalegeometry1d(Geometry1D& g, double f) {
    gridgeometry1d::rescalegridgeometry(g.gridgeom, f);
    bdrygeometry1d::rescalebdrygeometry(g.bdrygeom, f);
    gridbathymetry1d::rescalebath(g.bath, f);
    ratingcurves::rescaleratingcurves(g.ratcurves, f);
}

}  // namespace wep::geometry1d
