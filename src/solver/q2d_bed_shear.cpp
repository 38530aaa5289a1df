// Bed shear stress on the faces of a 2D area; see q2d_bed_shear.h.
#include "solver/q2d_bed_shear.h"

#include <algorithm>
#include <cmath>

#include "core/run_stop.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "solver/q2d_sed_hydro.h"

namespace wep {

namespace sedimenthydrodynamics {

// The callback receives only the face number; the other inputs are captured by reference. By the
// formula in the header, R = 8, n = 0.03 and g = 32.2 give Cd = 0.0009 * 32.2 / 2, about 0.0145.
void computesedhydrofacebedshearstressdw(Array1<double>& tau, double rho, const Array1<double>& d,
                                         const Array1<double>& n, const Array1<double>& rad, const Array1<double>& u,
                                         double g) {
    each_face(tau, u, [&](int32_t k) { return computesedhydrofacebedshearstressdwone(k, rho, d, n, rad, u, g); });
}

void computesedhydrofacebedshearstresssv(Array1<double>& tau, double rho, const Array1<double>& m,
                                         const Array1<double>& n, const Array1<double>& rad, const Array1<double>& u,
                                         double g) {
    each_face(tau, u, [&](int32_t k) { return computesedhydrofacebedshearstresssvone(k, rho, m, n, rad, u, g); });
}

}  // namespace sedimenthydrodynamics

namespace bedshearstress {

void computefacebedshearstress(const solverregion2d::SolverRegion2D& r, Array1<double>& tau) {
    namespace sh = sedimenthydrodynamics;
    const double g = r.control.gravity;
    const solverengine::SolverEngine& e = r.engine;
    // The equation set decides which coefficient record is read, so Manning's n and the hydraulic
    // radius come from the solver that is in use.
    if (r.control.solver_type == equations::diffusion_wave) {
        const auto& c = e.coeff_dw;
        sh::computesedhydrofacebedshearstressdw(tau, sh::water_density, c.gterm, c.facestate.facemann,
                                                c.facestate.facehydrad, e.face_vel, g);
    } else if (r.control.solver_type == equations::shallow_water) {
        const auto& c = e.coeff_sv;
        // The face shear scale takes the place of the g-term here; the velocity argument is the
        // same in both branches.
        sh::computesedhydrofacebedshearstresssv(tau, sh::water_density, c.face_eddy_scale, c.face_state.facemann,
                                                c.face_state.facehydrad, e.face_vel, g);
    } else {
        // The message and the host notice must precede the throw. tau is not written on this path.
        mod_writ::line_a(1) = "ERROR: Invalid solver type";
        mod_writ::mwr_l_all(1);
        wepappfinished(false, " ");
        throw RunStop(1, "invalid 2D solver type");
    }
}

}  // namespace bedshearstress

}  // namespace wep
