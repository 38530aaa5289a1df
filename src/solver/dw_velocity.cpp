// Diffusion-wave velocities after a step: Manning normal velocities at the faces from the
// theta-weighted water surfaces, the given velocities of flow-and-velocity boundaries,
// and the vectors at faces and face points that the output type asks for.
#include "solver/dw_coeff.h"

namespace wep::solvercoeffdw {

void computefaceveldw(SolverCoeffDW& c, Array1<double>& vn, const SolverControl& control, const Array1<double>& w0,
                      const Array1<double>& w, bool partial, const GridPartialGeometry* pg) {
    Array1<double>& wt = c.ws;
    const double theta = control.theta, omt = control.one_minus_theta;
    // one region: the time-weighted surfaces, their gradients, the velocities (a barrier
    // between each, as each reads the last one's values of other elements: the record's,
    // which spins a while before it sleeps)
    gridops::TeamShares shares;
#pragma omp parallel
    {
        gridops::for_each_member_team(gridops::cell_members(partial, pg, static_cast<int32_t>(wt.size())),
                                      [&](int32_t j) { wt(j) = theta * w(j) + omt * w0(j); });
        shares.barrier();
        facegradient::computefacewetgradnall_team(c.facegrad, wt, c.facestate.facehydrad, c.gradn, partial, pg);
        shares.barrier();
        gridops::for_each_member_team(gridops::face_members(partial, pg, static_cast<int32_t>(vn.size())),
                                      [&](int32_t f) { vn(f) = (c.facestate.facekbya(f) * c.gterm(f)) * c.gradn(f); });
    }
}

void computeuvdw(const SolverCoeffDW& c, const Array1<double>& vn, Array2<double>& u, Array2<double>& v,
                 Array2<double>& pu, Array2<double>& pv, bool partial, const GridPartialGeometry* pg,
                 bool withpoints) {
    faceinterp::computeinterpwetfacesnodes(c.interp, *c.grid, c.facestate.facearea, *c.facebdrycell,
                                           *c.isbdryfacepoint, vn, u, v, pu, pv, partial, pg, withpoints);
}

void postprocessveldw(SolverCoeffDW& c, const SolverControl& control, const HydraulicSetup& setup,
                      Array1<double>& vn, Array2<double>& u, Array2<double>& v, Array2<double>& pu,
                      Array2<double>& pv, const Array1<double>& w) {
    const int32_t t = control.output_type;
    if (t < 2) return;
    computefaceveldw(c, vn, control, setup.wsel_start, w, false, nullptr);
    hydraulicsetup::overridehydraulicsfacebdryvelfromflowvel(setup, vn);
    if (t == 3 || t == 4) computeuvdw(c, vn, u, v, pu, pv, false, nullptr, t == 4);
}

}  // namespace wep::solvercoeffdw
