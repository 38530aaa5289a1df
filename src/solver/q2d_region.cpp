// Solver region of a 2D area, the set-up's part; see q2d_region.h.
#include "solver/q2d_region.h"

#include <omp.h>

namespace wep::solverregion2d {

namespace {
void apply_threads(const SolverRegion2D& r) {
    if (r.control.num_threads > 0) omp_set_num_threads(r.control.num_threads);
}
}  // namespace

void initregionsolver(SolverRegion2D& r, bool with_face_vel) {
    const gridgeometry::GridGeometry& g = r.geometry.grid;
    hydraulicsetup::inithydraulicsetup(r.setup, &r.geometry.bdry.isbdrycell, g.ncells, g.nfaces, 0, with_face_vel,
                                       true);
    r.wsel.deallocate();
    r.wsel.allocate(g.ncells);
    r.face_vel.deallocate();
    r.face_vel.allocate(g.nfaces);
    gridbathstate::initbathstatecells(r.cell_bath, r.geometry.bath, g.ncells);
    gridbathstate::initbathstatefaces(r.face_bath, r.geometry.bath, g.nfaces, true, false);
    solverconvergence::initsolverconvergence(r.convergence);
}

void presolveregion(SolverRegion2D& r) {
    apply_threads(r);
    solvercontrol::updatesolvercontrol(r.control);
    if (r.control.init_type != 2) {
        hydraulicsetup::overridehydraulicscellextbdryh(r.setup, r.setup.wsel_start);
        r.wsel = r.setup.wsel_start;
    } else {
        hydraulicsetup::overridehydraulicscellextbdryh(r.setup, r.wsel);
        r.setup.wsel_start = r.wsel;
    }
    gridbathstate::updatecellstate(r.cell_bath, r.wsel);
}

void getinivelregion(SolverRegion2D& r) {
    apply_threads(r);
    if (r.control.output_type > 1) r.face_vel.fill(0.0);
}

}  // namespace wep::solverregion2d
