// Bed shear stress on the faces of a 2D area from the state of its solver after a step.
//
//   bedshearstress::computefacebedshearstress(r, tau)   one value per face (lb/ft^2), by the
//                                   region's equation set; any set but 1 and 2 stops the run
//                                   with "ERROR: Invalid solver type"
//   sedimenthydrodynamics::computesedhydrofacebedshearstressdw(tau, rho, d, n, rad, u, g)
//                                   diffusion-wave form: where R > 0 and the g-term D < 0,
//                                   Cd = n^2 g / R^(1/3), speed -R^(2/3) / (n D) (Manning's
//                                   speed at the face's water-surface slope), tau = rho Cd
//                                   speed u; 0 elsewhere
//   sedimenthydrodynamics::computesedhydrofacebedshearstresssv(tau, rho, m, n, rad, u, g)
//                                   shallow-water form: where R > 0, speed M / (sqrt(Cd) R)
//                                   with M = R sqrt(Cd) |V| the face's shear scale; 0 elsewhere
//
// tau has the sign of the face normal velocity u. Water density 1.94 slug/ft^3. The arrays
// are 1-based and sized by u; units ft, s, lb/ft^2.
#pragma once

#include "core/array.h"
#include "solver/q2d_region.h"

namespace wep {

namespace sedimenthydrodynamics {
inline constexpr double water_density = 1.94;  // slug/ft^3
void computesedhydrofacebedshearstressdw(Array1<double>& tau, double rho, const Array1<double>& d,
                                         const Array1<double>& n, const Array1<double>& rad, const Array1<double>& u,
                                         double g);
void computesedhydrofacebedshearstresssv(Array1<double>& tau, double rho, const Array1<double>& m,
                                         const Array1<double>& n, const Array1<double>& rad, const Array1<double>& u,
                                         double g);
}  // namespace sedimenthydrodynamics

namespace bedshearstress {
void computefacebedshearstress(const solverregion2d::SolverRegion2D& r, Array1<double>& tau);
}  // namespace bedshearstress

}  // namespace wep
