// A 1D finite-volume region.
#include "solver/fv1d_region.h"

#include <omp.h>

namespace wep::solverregion1d {

namespace {
// Runs one region by setting its thread count and then passing its settings, geometry and boundary
// data to the engine. readregiongeometry empties the region and loads the grid, and
// initregionsolver sizes the boundary store and engine from it, so both must come before the calls
// that solve or evaluate.
void apply_threads(const SolverRegion1D& r) { setparallel(r, r.control.num_threads); }
}  // namespace

// A count of 0 or less leaves OpenMP's present setting, which may stem from another region. The
// entry points set it anew for that reason.
void setparallel(const SolverRegion1D&, int32_t n) {
    if (n > 0) omp_set_num_threads(n);
}

void initregionsolver(SolverRegion1D& r) {
    apply_threads(r);
    const gridgeometry1d::GridGeometry1D& g = r.geometry.gridgeom;
    // the boundary flags of the boundary geometry as the set-up reads them
    Array1<bool> flags(g.ncells);
    // Any nonzero flag counts as a boundary here, whereas the face table reader tests only the
    // lowest bit.
    for (int32_t i = 1; i <= g.ncells; ++i) flags(i) = r.geometry.bdrygeom.bdrycellflag(i) != 0;
    // The two equation sets get the same sizes and differ only in the sixth argument.
    if (r.control.solver_type == equations::diffusion_wave)
        hydraulicsetup::inithydraulicsetup(r.hydraulics, &flags, g.ncells, g.nxsfaces, g.nsides, false, true);
    else if (r.control.solver_type == equations::shallow_water)
        hydraulicsetup::inithydraulicsetup(r.hydraulics, &flags, g.ncells, g.nxsfaces, g.nsides, true, true);
    solverengine1d::initsolverengine(r.engine, r.geometry, r.control.solver_type, r.control.num_threads);
}

void solveregion(SolverRegion1D& r) {
    apply_threads(r);
    solverengine1d::solvetimestep(r.engine, r.control, r.hydraulics, r.convergence, r.structureflows1d);
}

void presolveregion(SolverRegion1D& r) {
    apply_threads(r);
    solverengine1d::presolvetimestep(r.engine, r.control, r.hydraulics);
}

void getinivelregion(SolverRegion1D& r) {
    apply_threads(r);
    solverengine1d::computeinivelocities(r.engine, r.control, r.hydraulics);
}

double getregionvolume(SolverRegion1D& r) {
    apply_threads(r);
    return solverengine1d::getvolume(r.engine);
}

void postprocessregionbcflow(SolverRegion1D& r, Array1<double>& out) {
    apply_threads(r);
    solverengine1d::postprocessbcflow(r.engine, r.control, r.hydraulics, out);
}

void postprocessregionbcvol(SolverRegion1D& r, Array1<double>& out) {
    apply_threads(r);
    solverengine1d::postprocessbcvol(r.engine, r.control, r.hydraulics, out);
}

void postprocessregionvelocities(SolverRegion1D& r) {
    apply_threads(r);
    solverengine1d::postprocessvelocities(r.engine, r.control, r.hydraulics);
}

void rescalesolvergeometry(SolverRegion1D& r, double f) { geometry1d::rescalegeometry1d(r.geometry, f); }

// freematrices reaches only the engine. The name, settings, convergence record and structure hook
// are kept.
void deallocatesolverregion(SolverRegion1D& r, bool freematrices) {
    geometry1d::deallocategeometry1d(r.geometry);
    hydraulicsetup::deallocatehydraulicsetup(r.hydraulics);
    solverengine1d::deallocatesolverengine(r.engine, freematrices);
}

// Despite its name this only empties the region; the later reading and set-up steps provide the
// storage.
void allocatesolverregion(SolverRegion1D& r) { deallocatesolverregion(r, false); }

void readregiongeometry(SolverRegion1D& r, hid_t gridgroup, hid_t bcgroup, std::string_view name) {
    // The old engine and boundary store go as well, so initregionsolver has to run again after a
    // new geometry is read.
    deallocatesolverregion(r, false);
    geometry1d::readgeometry1d(r.geometry, gridgroup, bcgroup, name);
}

}  // namespace wep::solverregion1d
