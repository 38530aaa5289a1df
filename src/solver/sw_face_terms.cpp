// The shallow-water face terms of every outer iteration: friction factor, back-tracked
// advected velocity and mixing, B-term, and the held flows of faces outside the partial
// grid.
#include <cmath>

#include "solver/grid_interp.h"
#include "solver/loop_chunk.h"
#include "solver/sw_coeff.h"

namespace wep::solvercoeffsv {

// Friction is taken implicitly: the factor is R / (R + dt Cf speed), so it falls from 1 in still
// water towards 0 in fast shallow flow and, for positive dt, cannot reverse a velocity. With r =
// 2, j = 0.1, speed = 3 and dt = 10 it is 2 / 2.3 = 0.87, and the eddy scale is 0.6.
void computefacefrictionone(SolverCoeffSV& c, const Array1<double>& ux, const Array1<double>& uy, double dt, double g,
                            int32_t f) {
    const double r = c.face_state.facehydrad(f);
    // Leaves before the divisions. The zero factor later makes computefacevelsv give a dry face
    // zero velocity, and the zero eddy scale removes its mixing.
    if (r < dry_radius) {
        c.face_eddy_scale(f) = 0.0;
        c.face_friction_factor(f) = 0.0;
        return;
    }
    const double j = std::sqrt(g * r) / c.face_state.facekbya(f);  // sqrt(Cf), Cf = g n^2 / R^(1/3)
    const double speed = std::sqrt(ux(f) * ux(f) + uy(f) * uy(f));
    c.face_eddy_scale(f) = r * j * speed;
    c.face_friction_factor(f) = r / (speed * ((j * dt) * j) + r);
}

void computefacefrictionall(SolverCoeffSV& c, const Array1<double>& ux, const Array1<double>& uy, bool partial,
                            const GridPartialGeometry* pg, double dt, double g) {
    gridops::for_each_member(
        gridops::face_members(partial, pg, static_cast<int32_t>(c.face_eddy_scale.size())),
        [&](int32_t f) { computefacefrictionone(c, ux, uy, dt, g, f); });
}

// Walks back from the face midpoint over dt and splits the velocity found at the foot into parts
// normal and tangent to this face. The walk needs the velocities set by initadvectionvels, and the
// mixing reads face_eddy_scale, so the friction of face f must be done first.
void computefaceadvvarsone(SolverCoeffSV& c, const HydraulicSetup& setup, double dt, double mixing, int32_t f) {
    const gridgeometry::GridGeometry& g = *c.grid;
    auto none = [&] {
        c.face_adv_normal(f) = 0.0;
        c.face_adv_tangent(f) = 0.0;
        c.face_mixing(f) = 0.0;
    };
    const int32_t cb = (*c.bdry_cell_of_face)(f);
    // A cb below 1 is not looked up in cell_type; a face of a closed boundary cell advects
    // nothing.
    if (cb >= 1 && setup.cell_type(cb) == hydraulicsetup::cell_closed) return none();

    double wx = 0.0, wy = 0.0;
    gridgeometry::neglininterpface2(g, f, 0.5, c.advection.unode, c.advection.vnode, wx, wy);
    double time = dt;
    advection::WalkResult r;
    advection::advfromedge(c.advection, f, 0.5, time, wx, wy, r);
    const int32_t cell = r.endcell;
    // Without an end cell there is nothing to interpolate in; zeros replace the values of the last
    // iteration.
    if (cell == 0) return none();

    // The start-of-step velocity at the foot, as the end cell sees it.
    auto velocity = [&](int32_t node, int32_t face, double t, double& u, double& v) {
        // The foot is a blend of two places, each either a face point (node > 0) or the point at
        // fraction t along a face.
        if (node > 0)
            gridgeometry::pwlininterpnode2(g, cell, node, c.point_vel_x, c.point_vel_y, u, v);
        else
            gridgeometry::pwlininterpface2(g, cell, face, t, c.face_vel_x, c.face_vel_y, c.point_vel_x,
                                           c.point_vel_y, u, v);
    };
    const double w = r.weight;
    double u1 = 0.0, v1 = 0.0, u2 = 0.0, v2 = 0.0;
    velocity(r.node1, r.face1, r.t1, u1, v1);
    velocity(r.node2, r.face2, r.t2, u2, v2);
    const double u = (1.0 - w) * u1 + w * u2, v = (1.0 - w) * v1 + w * v2;
    const double nx = g.facenormalx(f), ny = g.facenormaly(f);
    c.face_adv_normal(f) = u * nx + v * ny;
    // The tangent is the normal turned a quarter left, (-ny, nx): with n = (0, 1) a velocity (3,
    // 4) gives normal 4 and tangent -3.
    c.face_adv_tangent(f) = -u * ny + v * nx;
    // face_mixing keeps its old value here; btermfactors clears mix under the same condition, so
    // the B-term does not read it.
    if (mixing <= 0.0) return;

    auto laplacian = [&](int32_t node, int32_t face, double t, double& lx, double& ly) {
        if (node > 0) {
            lx = c.point_lap_x(node);
            ly = c.point_lap_y(node);
        } else {
            gridgeometry::pwlininterpfacel2(g, face, t, c.face_lap_x, c.face_lap_y, c.point_lap_x, c.point_lap_y, lx,
                                            ly);
        }
    };
    double lx1 = 0.0, ly1 = 0.0, lx2 = 0.0, ly2 = 0.0;
    laplacian(r.node1, r.face1, r.t1, lx1, ly1);
    laplacian(r.node2, r.face2, r.t2, lx2, ly2);
    const double lx = (1.0 - w) * lx1 + w * lx2, ly = (1.0 - w) * ly1 + w * ly2;
    // The Laplacian is the one at the foot, the eddy scale that of the face itself.
    c.face_mixing(f) = mixing * c.face_eddy_scale(f) * (lx * nx + ly * ny);
}

void computefaceadvvarsall(SolverCoeffSV& c, const HydraulicSetup& setup, const Array1<double>& up,
                           const Array1<double>& vp, bool partial, const GridPartialGeometry* pg, double dt,
                           double mixing) {
    advection::initadvectionvels(c.advection, up, vp);
    gridops::for_each_member(gridops::face_members(partial, pg, static_cast<int32_t>(c.face_adv_normal.size())),
                             [&](int32_t f) { computefaceadvvarsone(c, setup, dt, mixing, f); });
}

// With theta = 0.5 and coriolis * dt = 0.2, d is 1.01, the factor on the normal part 0.99 / 1.01 =
// 0.980 and that on the tangent part 0.2 / 1.01 = 0.198. Without Coriolis they are 1 and 0, and
// turn lets the B-term skip both products.
BtermFactors btermfactors(double theta, double one_minus_theta, double dt, double coriolis, double mixing) {
    const double ff = coriolis * coriolis;
    const double d = 1.0 + theta * theta * ff * dt * dt;
    return {(1.0 - theta * one_minus_theta * ff * dt * dt) / d, dt * coriolis / d, dt, coriolis != 0.0, mixing > 0.0};
}

// Both branches add the same terms, so a change to one has to be made in the other.
void computefacebtermone(SolverCoeffSV& c, const BtermFactors& k, bool whole, int32_t f) {
    const Array1<double>& n = c.face_adv_normal;
    const Array1<double>& t = c.face_adv_tangent;
    const Array1<double>& m = c.face_mixing;
    if (whole) {
        // the whole-array form: S N, then + C T, then + dt M
        double x = k.turn ? k.s * n(f) : n(f);
        if (k.turn) x = x + k.ct * t(f);
        if (k.mix) x = x + k.dt * m(f);
        c.face_bterm(f) = x;
        return;
    }
    const double a = k.turn ? k.s * n(f) + k.ct * t(f) : n(f);
    c.face_bterm(f) = k.mix ? k.dt * m(f) + a : a;
}

void computefacebtermall(SolverCoeffSV& c, bool partial, const GridPartialGeometry* pg, double theta,
                         double one_minus_theta, double dt, double coriolis, double mixing) {
    const BtermFactors k = btermfactors(theta, one_minus_theta, dt, coriolis, mixing);
    if (!partial) {
        const long nf = c.face_bterm.size();
#pragma omp parallel for schedule(dynamic, gridops::taken_chunk_for(nf))
        for (long f = 1; f <= nf; ++f) computefacebtermone(c, k, true, static_cast<int32_t>(f));
        return;
    }
    gridops::for_each_member(gridops::face_members(true, pg, 0), [&](int32_t f) { computefacebtermone(c, k, false, f); });
}

// The bracketed velocity is formed as in computefacevelsv, with ff in place of the stored friction
// factor, then weighted with the old velocity u0. For area 10, theta 0.6, ff 0.5, v = 2 and u0 = 1
// the flow is 10 * (0.6 + 0.4) = 10.
double thetaflow(const SolverCoeffSV& c, const SolverControl& control, const Array1<double>& u0, int32_t f,
                 double grad, double ff) {
    const double v = c.face_bterm(f) + grad * control.neg_dt_gravity;
    return c.face_state.facearea(f) * ((control.theta * ff) * v + control.one_minus_theta * u0(f));
}

void computebcfaceprtflowssv(const SolverCoeffSV& c, const SolverControl& control, const HydraulicSetup& setup,
                             const Array1<double>& w, SolverPartialGrid& partialgrid) {
    if (!solverpartialgrid::hasprtgrid(partialgrid)) return;
#pragma omp parallel
    computebcfaceprtflowssv_team(c, control, setup, w, partialgrid);
}

// Meant to be called by every thread of a running team. The loop ends without a barrier, so a
// caller must wait before it reads face_flows or changes the face areas, as precoeffsv does.
void computebcfaceprtflowssv_team(const SolverCoeffSV& c, const SolverControl& control, const HydraulicSetup& setup,
                                  const Array1<double>& w, SolverPartialGrid& partialgrid) {
    if (!solverpartialgrid::hasprtgrid(partialgrid)) return;
    const GridPartialGeometry* pg = solverpartialgrid::getcurrentprtgrid(partialgrid);
    if (pg == nullptr) return;
    const long n = pg->facemap.size();
    Array1<double>& q = partialgrid.face_flows;
#pragma omp for schedule(dynamic, gridops::taken_chunk_for(n)) nowait
    for (long f = 1; f <= n; ++f) {
        // Faces inside the partial grid are left alone, and a flow once fixed stays until it is
        // set back to unset_flow, so later iterations do not recompute it.
        if (pg->facemap(f) >= 1 || q(f) != solverpartialgrid::unset_flow) continue;
        q(f) = postprocessthetaflowsvintface(setup, static_cast<int32_t>(f), c, control, w);
    }
}

}  // namespace wep::solvercoeffsv
