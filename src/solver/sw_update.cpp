// The shallow-water update of every outer iteration: held flows of the partial grid's
// outside faces, face state, rating-curve and coupling flows, averaged face velocities,
// friction, fitted face-point velocities, mixing Laplacians (first outer iteration only),
// advected velocities and B-term.
#include "solver/q2d_engine_lateral.h"
#include "solver/loop_chunk.h"
#include "solver/sw_coeff.h"

namespace wep::solvercoeffsv {

namespace {

// out = 0.5 (a + b) over the extent of out: a worksharing loop of the calling team without
// its closing barrier.
void time_centre_team(const Array1<double>& a, const Array1<double>& b, Array1<double>& out) {
    const long n = out.size();
#pragma omp for schedule(dynamic, gridops::taken_chunk_for(n)) nowait
    for (long i = 1; i <= n; ++i) out(i) = (a(i) + b(i)) * 0.5;
}

}  // namespace

void precoeffsv(SolverCoeffSV& c, SolverControl& control, HydraulicSetup& setup, const Array1<double>& w,
                const Array1<double>& zb, const Array1<double>& vol, const Array1<double>& vn,
                const Array2<double>& u, const Array2<double>& v, SolverPartialGrid& partialgrid, int32_t area,
                const compute1d_fn& compute1d, bool iterating) {
    const bool partial = solverpartialgrid::hasprtgrid(partialgrid);
    const GridPartialGeometry* pg = solverpartialgrid::getcurrentprtgrid(partialgrid);
    const auto ncells = static_cast<int32_t>(w.size());
    const auto nfaces = static_cast<int32_t>(vn.size());

    // Face state at the time-centred surfaces once the engine has iterated, at the
    // start-of-step ones before; the call-back sees the current (or start-of-step) surfaces.
    const Array1<double>* wface = &setup.wsel_start;
    const Array1<double>* vnfit = &setup.face_vel_start;
    const Array1<double>* wcall = &setup.wsel_start;
    if (iterating) {
        wface = &c.wsel_theta;
        vnfit = &c.face_mid_vel;
        wcall = &w;
    }
    // One parallel region: the held flows of the partial grid's outside faces and the
    // time-centred surfaces and velocities side by side, then the face state, which reads
    // those surfaces and changes the face areas the held flows read.
    gridops::TeamShares shares;
#pragma omp parallel
    {
        computebcfaceprtflowssv_team(c, control, setup, w, partialgrid);
        if (iterating) {
            time_centre_team(setup.wsel_start, w, c.wsel_theta);
            time_centre_team(setup.face_vel_start, vn, c.face_mid_vel);
        }
        shares.barrier();
        gridbathstate::updatefacestate_team(c.face_state, *wface, &shares);
    }
    hydraulicsetup::updatehydraulicsetupbcratingcurves(setup, c.ratc_state, c.face_state, *c.face_of_bdry_cell);
    q2d_compute1d(compute1d, area, control, c.face_state, setup, *wcall, zb, vol, ncells, vn, nfaces);
    // One parallel region: the mean face velocities (of the start-of-step and current sides
    // once iterating, of the start-of-step sides before) with the friction, which reads a
    // face's own means, beside the fitted face-point velocities; then the advected velocities
    // (which read the fitted velocities and the shear scale) with the B-term of each face.
    // The Laplacians of the step's first pass (kept while the step is redone, init type 3)
    // come between the two in regions of their own.
    const bool laplacians = !iterating && control.init_type != init_kind::repeat_step && control.long_mixing > 0.0;
    const gridops::Members faces = gridops::face_members(partial, pg, static_cast<int32_t>(c.face_eddy_scale.size()));
    const BtermFactors bterm = btermfactors(control.theta, control.one_minus_theta, control.dt, control.coriolis,
                                            control.long_mixing);
    advection::initadvectionvels(c.advection, c.point_fit_vel_x, c.point_fit_vel_y);
    const auto advected_and_bterm = [&] {
        gridops::for_each_member_team(faces, [&](int32_t f) {
            computefaceadvvarsone(c, setup, control.dt, control.long_mixing, f);
            computefacebtermone(c, bterm, !partial, f);
        });
    };
    // the wait before the advected velocities through the record's barrier (a spin before it
    // sleeps)
    gridops::TeamShares waits;
#pragma omp parallel
    {
        gridops::for_each_member_team(faces, [&](int32_t f) {
            c.face_mean_vel_x(f) = iterating ? facemean4(c.face_vel_x, u, f) : facemean2(c.face_vel_x, f);
            c.face_mean_vel_y(f) = iterating ? facemean4(c.face_vel_y, v, f) : facemean2(c.face_vel_y, f);
            computefacefrictionone(c, c.face_mean_vel_x, c.face_mean_vel_y, control.dt, control.gravity, f);
        });
        gridops::for_each_member_team(gridops::facepoint_members(partial, pg, c.grid->nfacepoints), [&](int32_t p) {
            fitinterp::computefitinterponenode(c.fit_points, *c.grid, *vnfit, c.point_fit_vel_x, c.point_fit_vel_y, p);
        });
        if (!laplacians) {
            waits.barrier();
            advected_and_bterm();
        }
    }
    if (laplacians) {
        facelaplace::computelaplaciandoubleall(c.face_laplace, c.face_vel_x, c.face_vel_y, c.face_lap_x,
                                               c.face_lap_y, c.point_lap_x, c.point_lap_y, partial, pg);
#pragma omp parallel
        advected_and_bterm();
    }
}

}  // namespace wep::solvercoeffsv
