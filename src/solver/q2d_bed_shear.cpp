// Bed shear stress on the faces of a 2D area; see q2d_bed_shear.h.
#include "solver/q2d_bed_shear.h"

#include <cmath>

#include "core/run_stop.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"

namespace wep {

namespace sedimenthydrodynamics {

namespace {

// tau(k) = rho Cd speed(k) u(k) over the faces of u (and of tau, if shorter) where the
// speed is defined; 0 elsewhere.
template <class Speed>
void face_shear(Array1<double>& tau, double rho, const Array1<double>& n, const Array1<double>& rad,
                const Array1<double>& u, double g, Speed speed) {
    const long m = std::min(u.size(), tau.size());
    for (long k = 1; k <= m; ++k) {
        const double r = rad(k);
        double vf = 0.0;
        if (r > 0.0 && speed(k, r, vf)) {
            const double cd = n(k) * n(k) * g / std::cbrt(r);
            tau(k) = rho * cd * vf * u(k);
        } else {
            tau(k) = 0.0;
        }
    }
}

}  // namespace

void computesedhydrofacebedshearstressdw(Array1<double>& tau, double rho, const Array1<double>& d,
                                         const Array1<double>& n, const Array1<double>& rad, const Array1<double>& u,
                                         double g) {
    face_shear(tau, rho, n, rad, u, g, [&](long k, double r, double& vf) {
        if (!(d(k) < 0.0)) return false;
        vf = -std::pow(r, 2.0 / 3.0) / (n(k) * d(k));
        return true;
    });
}

void computesedhydrofacebedshearstresssv(Array1<double>& tau, double rho, const Array1<double>& m,
                                         const Array1<double>& n, const Array1<double>& rad, const Array1<double>& u,
                                         double g) {
    face_shear(tau, rho, n, rad, u, g, [&](long k, double r, double& vf) {
        const double cd = n(k) * n(k) * g / std::cbrt(r);
        vf = cd > 0.0 ? m(k) / (std::sqrt(cd) * r) : 0.0;
        return true;
    });
}

}  // namespace sedimenthydrodynamics

namespace bedshearstress {

void computefacebedshearstress(const solverregion2d::SolverRegion2D& r, Array1<double>& tau) {
    namespace sh = sedimenthydrodynamics;
    const double g = r.control.gravity;
    const solverengine::SolverEngine& e = r.engine;
    if (r.control.solver_type == 1) {
        const auto& c = e.coeff_dw;
        sh::computesedhydrofacebedshearstressdw(tau, sh::water_density, c.gterm, c.facestate.facemann,
                                                c.facestate.facehydrad, e.face_vel, g);
    } else if (r.control.solver_type == 2) {
        const auto& c = e.coeff_sv;
        sh::computesedhydrofacebedshearstresssv(tau, sh::water_density, c.face_eddy_scale, c.face_state.facemann,
                                                c.face_state.facehydrad, e.face_vel, g);
    } else {
        mod_writ::line_a(1) = "ERROR: Invalid solver type";
        mod_writ::mwr_l_all(1);
        wepappfinished(false, " ");
        throw RunStop(1, "invalid 2D solver type");
    }
}

}  // namespace bedshearstress

}  // namespace wep
