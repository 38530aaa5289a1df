// The shallow-water velocity update after every outer iteration: new face normal
// velocities from the face momentum equation at the theta-weighted surfaces, the given
// velocities of flow-and-velocity faces, then the face and face-point vectors.
#include "solver/sw_coeff.h"

namespace wep::solvercoeffsv {

void computefacevelsv(SolverCoeffSV& c, Array1<double>& vn, const SolverControl& control, const Array1<double>& w0,
                      const Array1<double>& w, bool partial, const GridPartialGeometry* pg) {
    const double theta = control.theta, omt = control.one_minus_theta, ndg = control.neg_dt_gravity;
    Array1<double>& wt = c.wsel_theta;
    // One region: the time-weighted surfaces, their gradient (formed in vn), the velocity
    // turned from it in place (a barrier between each, as each reads the last one's values
    // of other elements or of other threads' faces: the record's, which spins a while before
    // it sleeps).
    gridops::TeamShares shares;
#pragma omp parallel
    {
        gridops::for_each_member_team(gridops::cell_members(partial, pg, static_cast<int32_t>(wt.size())),
                                      [&](int32_t i) { wt(i) = omt * w0(i) + theta * w(i); });
        shares.barrier();
        facegradient::computefacegradnall_team(c.face_grad, wt, vn, partial, pg);
        shares.barrier();
        gridops::for_each_member_team(gridops::face_members(partial, pg, static_cast<int32_t>(vn.size())),
                                      [&](int32_t f) { vn(f) = c.face_friction_factor(f) * (c.face_bterm(f) + vn(f) * ndg); });
    }
}

void computeuvsv(const SolverCoeffSV& c, const Array1<double>& vn, Array2<double>& u, Array2<double>& v,
                 Array2<double>& pu, Array2<double>& pv, bool partial, const GridPartialGeometry* pg, bool withpoints) {
    faceinterp::computeinterpwetfacesnodes(c.face_interp, *c.grid, c.face_state.facearea, *c.bdry_cell_of_face,
                                           *c.bdry_point_flag, vn, u, v, pu, pv, partial, pg, withpoints);
}

void postcoeffsv(SolverCoeffSV& c, const SolverControl& control, const HydraulicSetup& setup, Array1<double>& vn,
                 Array2<double>& u, Array2<double>& v, Array2<double>& pu, Array2<double>& pv,
                 const Array1<double>& w0, const Array1<double>& w, bool partial, const GridPartialGeometry* pg) {
    computefacevelsv(c, vn, control, w0, w, partial, pg);
    hydraulicsetup::overridehydraulicsfacebdryvelfromflowvel(setup, vn);
    computeuvsv(c, vn, u, v, pu, pv, partial, pg, true);
}

void postprocessvelsv(SolverCoeffSV&) {}

}  // namespace wep::solvercoeffsv
