// The sediment hydraulics of a 2D area beyond the face shear stress (module
// `sedimenthydrodynamics`): the one-face shear forms, the face shear velocity, stream power,
// and the record of a 2D sediment-hydraulics computation with its water properties, cell
// flows and face fluxes. Nothing in the run calls these yet; the result writer uses the
// whole-face shear stress of q2d_bed_shear.h.
//
//   computesedhydrofacebedshearstressdwone / svone(k, ...)   tau of face k alone
//   computesedhydrofacebedshearveldw / sv(ustar, d or m, n, rad, u, g)   u* = S sqrt(Vf |u|)
//                          with the sign of u, S = sqrt(g) n / R^(1/6), Vf the speed of the
//                          stress forms; 0 where the stress form gives 0
//   computesedhydrofacebedshearveldwone / svone(k, ...)      the same for face k
//   each_face(out, u, one)  out(k) = one(k) for the faces both out and u hold (the
//                          whole-face forms here and in q2d_bed_shear.cpp)
//   computesedhydrostreampower(p, c, a, b), ...rill(p, c, a, b, d, e)
//                          P = c a b;  P = c a b d / max(e, 1e-6)
//   SedHydro                record: cell flows and boundary flows (ncells), face fluxes
//                          (nfaces), water density, temperature, salinity, viscosity (one
//                          element, or one per cell)
//   allocatesedhydro(h, ncells, nfaces, nwater), deallocatesedhydro(h)
//                          a water count other than 1 or ncells stops the run with
//                          "ERROR: Number of water elements must be 1 or number of cells"
//   setsedhydrowatertempconst/-var, setsedhydrowatersaltconst/-var
//   setsedcellbcflow(h, bdry, bcflow)   the boundary flow of each boundary cell into its cell flow
//   updatesedcellflow(h, grid, bdry, faceflux)   per interior cell the larger of the oriented
//                          flux sums leaving and entering it
//   computesedfaceflux(h, a, b)   face flux a(k) b(k)
// Units: ft, s, lb/ft^2, ft^3/s.
#pragma once

#include <omp.h>

#include <algorithm>
#include <cstdint>

#include "core/array.h"
#include "solver/grid_bdry_geometry.h"
#include "solver/grid_geometry.h"

namespace wep::sedimenthydrodynamics {

// out(k) = one(k) for every face k that both arrays reach; a team of threads shares a long
// loop (each face's value is its own, so the values do not depend on the threads), unless
// the caller runs in a team already.
template <class F>
void each_face(Array1<double>& out, const Array1<double>& u, F&& one) {
    const long m = std::min(u.size(), out.size());
#pragma omp parallel for schedule(static) if (m >= 4096 && !omp_in_parallel())
    for (long k = 1; k <= m; ++k) out(k) = one(static_cast<int32_t>(k));
}

double computesedhydrofacebedshearstressdwone(int32_t k, double rho, const Array1<double>& d, const Array1<double>& n,
                                              const Array1<double>& rad, const Array1<double>& u, double g);
double computesedhydrofacebedshearstresssvone(int32_t k, double rho, const Array1<double>& m, const Array1<double>& n,
                                              const Array1<double>& rad, const Array1<double>& u, double g);
void computesedhydrofacebedshearveldw(Array1<double>& ustar, const Array1<double>& d, const Array1<double>& n,
                                      const Array1<double>& rad, const Array1<double>& u, double g);
void computesedhydrofacebedshearvelsv(Array1<double>& ustar, const Array1<double>& m, const Array1<double>& n,
                                      const Array1<double>& rad, const Array1<double>& u, double g);
double computesedhydrofacebedshearveldwone(int32_t k, const Array1<double>& d, const Array1<double>& n,
                                           const Array1<double>& rad, const Array1<double>& u, double g);
double computesedhydrofacebedshearvelsvone(int32_t k, const Array1<double>& m, const Array1<double>& n,
                                           const Array1<double>& rad, const Array1<double>& u, double g);
void computesedhydrostreampower(Array1<double>& p, double c, const Array1<double>& a, const Array1<double>& b);
void computesedhydrostreampowerrill(Array1<double>& p, double c, const Array1<double>& a, const Array1<double>& b,
                                    const Array1<double>& d, const Array1<double>& e);

struct SedHydro {
    Array1<double> cellflow;        // (ncells) flow through each cell
    Array1<double> faceflux;        // (nfaces) flux of each face
    Array1<double> waterdensity;    // (nwater) slug/ft^3
    Array1<double> watertemp;       // (nwater) deg C
    Array1<double> watersalt;       // (nwater) salinity
    Array1<double> waterviscosity;  // (nwater) ft^2/s
};

void allocatesedhydro(SedHydro& h, int32_t ncells, int32_t nfaces, int32_t nwater);
void deallocatesedhydro(SedHydro& h);
void setsedhydrowatertempconst(SedHydro& h, double v);
void setsedhydrowatersaltconst(SedHydro& h, double v);
void setsedhydrowatertempvar(SedHydro& h, const Array1<double>& v);
void setsedhydrowatersaltvar(SedHydro& h, const Array1<double>& v);
void setsedcellbcflow(SedHydro& h, const bdrygeometry::BdryGeometry& bdry, const Array1<double>& bcflow);
void updatesedcellflow(SedHydro& h, const gridgeometry::GridGeometry& grid, const bdrygeometry::BdryGeometry& bdry,
                       const Array1<double>& faceflux);
void computesedfaceflux(SedHydro& h, const Array1<double>& a, const Array1<double>& b);

}  // namespace wep::sedimenthydrodynamics
