// Sediment hydraulics of a 2D area: one-face shear, shear velocity, stream power and the
// sediment-hydraulics record. See q2d_sed_hydro.h.
#include "solver/q2d_sed_hydro.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/run_stop.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"

namespace wep::sedimenthydrodynamics {

namespace {

// The flow speed at a wet face by each form (false where the form gives no shear).
bool speed_dw(double d, double r, double n, double& vf) {
    // The negated tests also turn away NaN. A dry face, or one whose d is zero or positive, leaves
    // vf untouched and the callers return 0.
    if (!(r > 0.0) || !(d < 0.0)) return false;
    // d is negative here, so the leading minus gives a positive speed for positive n: r = 8, n =
    // 0.05, d = -10 gives -4 / -0.5 = 8.
    vf = -std::pow(r, 2.0 / 3.0) / (n * d);
    return true;
}

bool speed_sv(double m, double r, double n, double g, double& vf) {
    if (!(r > 0.0)) return false;
    // This is the same drag coefficient that stress forms from n, r and g, so a change to one
    // formula must be made in both.
    const double cd = n * n * g / std::cbrt(r);
    // With n = 0 the drag is 0; the speed is then set to 0 to avoid dividing by zero, and the face
    // still counts as solved, with zero stress.
    vf = cd > 0.0 ? m / (std::sqrt(cd) * r) : 0.0;
    return true;
}

// Needs r > 0, which holds because the callers come here only after a speed form has returned
// true. With vf not negative, the stress takes the sign of u.
double stress(double rho, double n, double r, double g, double vf, double u) {
    const double cd = n * n * g / std::cbrt(r);
    return rho * cd * vf * u;
}

double shear_velocity(double n, double r, double g, double vf, double u) {
    // s is the square root of the cd used in stress, so the squared shear velocity equals the size
    // of the stress divided by rho.
    const double s = std::sqrt(g) * n / std::pow(r, 1.0 / 6.0);
    // The root takes the size of u and the sign is put back afterwards: s = 0.5, vf = 8, u = -2
    // gives 0.5 * 4 = 2, returned as -2.
    return std::copysign(s * std::sqrt(vf * std::fabs(u)), u);
}

void stop_with(const std::string& line) {
    mod_writ::line_a(1) = line;
    mod_writ::mwr_l_all(1);
    wepappfinished(false, " ");
    // The throw keeps control from returning to the caller, which would otherwise carry on with
    // the rejected input.
    throw RunStop(1, line);
}

}  // namespace

double computesedhydrofacebedshearstressdwone(int32_t k, double rho, const Array1<double>& d, const Array1<double>& n,
                                              const Array1<double>& rad, const Array1<double>& u, double g) {
    double vf = 0.0;
    return speed_dw(d(k), rad(k), n(k), vf) ? stress(rho, n(k), rad(k), g, vf, u(k)) : 0.0;
}

double computesedhydrofacebedshearstresssvone(int32_t k, double rho, const Array1<double>& m, const Array1<double>& n,
                                              const Array1<double>& rad, const Array1<double>& u, double g) {
    double vf = 0.0;
    return speed_sv(m(k), rad(k), n(k), g, vf) ? stress(rho, n(k), rad(k), g, vf, u(k)) : 0.0;
}

double computesedhydrofacebedshearveldwone(int32_t k, const Array1<double>& d, const Array1<double>& n,
                                           const Array1<double>& rad, const Array1<double>& u, double g) {
    double vf = 0.0;
    return speed_dw(d(k), rad(k), n(k), vf) ? shear_velocity(n(k), rad(k), g, vf, u(k)) : 0.0;
}

double computesedhydrofacebedshearvelsvone(int32_t k, const Array1<double>& m, const Array1<double>& n,
                                           const Array1<double>& rad, const Array1<double>& u, double g) {
    double vf = 0.0;
    return speed_sv(m(k), rad(k), n(k), g, vf) ? shear_velocity(n(k), rad(k), g, vf, u(k)) : 0.0;
}

void computesedhydrofacebedshearveldw(Array1<double>& ustar, const Array1<double>& d, const Array1<double>& n,
                                      const Array1<double>& rad, const Array1<double>& u, double g) {
    // The loop may be shared by threads, so the lambda must only read the arrays it captures.
    each_face(ustar, u, [&](int32_t k) { return computesedhydrofacebedshearveldwone(k, d, n, rad, u, g); });
}

void computesedhydrofacebedshearvelsv(Array1<double>& ustar, const Array1<double>& m, const Array1<double>& n,
                                      const Array1<double>& rad, const Array1<double>& u, double g) {
    each_face(ustar, u, [&](int32_t k) { return computesedhydrofacebedshearvelsvone(k, m, n, rad, u, g); });
}

void computesedhydrostreampower(Array1<double>& p, double c, const Array1<double>& a, const Array1<double>& b) {
    for (long i = 1; i <= p.size(); ++i) p(i) = c * a(i) * b(i);
}

void computesedhydrostreampowerrill(Array1<double>& p, double c, const Array1<double>& a, const Array1<double>& b,
                                    const Array1<double>& d, const Array1<double>& e) {
    // The floor keeps a zero or negative e out of the divisor: e = 2 divides by 2, e = 0 by 1e-6.
    for (long i = 1; i <= p.size(); ++i) p(i) = c * a(i) * b(i) * d(i) / std::max(e(i), 1.0e-6);
}

void allocatesedhydro(SedHydro& h, int32_t ncells, int32_t nfaces, int32_t nwater) {
    // Checked before anything is released, so a rejected count leaves the record's arrays as they
    // were.
    if (nwater != 1 && nwater != ncells) stop_with("ERROR: Number of water elements must be 1 or number of cells");
    deallocatesedhydro(h);
    h.cellflow.allocate(std::max(ncells, 0));
    h.faceflux.allocate(std::max(nfaces, 0));
    for (Array1<double>* a : {&h.waterdensity, &h.watertemp, &h.watersalt, &h.waterviscosity}) a->allocate(nwater);
}

void deallocatesedhydro(SedHydro& h) {
    for (Array1<double>* a : {&h.cellflow, &h.faceflux, &h.waterdensity, &h.watertemp, &h.watersalt, &h.waterviscosity})
        a->deallocate();
}

void setsedhydrowatertempconst(SedHydro& h, double v) { h.watertemp.fill(v); }
void setsedhydrowatersaltconst(SedHydro& h, double v) { h.watersalt.fill(v); }
void setsedhydrowatertempvar(SedHydro& h, const Array1<double>& v) {
    // The record's extent sets the loop, so v needs one value when the water properties are shared
    // and one per cell otherwise.
    for (long i = 1; i <= h.watertemp.size(); ++i) h.watertemp(i) = v(i);
}
void setsedhydrowatersaltvar(SedHydro& h, const Array1<double>& v) {
    for (long i = 1; i <= h.watersalt.size(); ++i) h.watersalt(i) = v(i);
}

// bcflow is indexed by cell number, not by position in a boundary list. Interior cells are left
// alone, and updatesedcellflow skips the boundary cells, so neither call overwrites the other's
// results.
void setsedcellbcflow(SedHydro& h, const bdrygeometry::BdryGeometry& bdry, const Array1<double>& bcflow) {
    for (long c = 1; c <= h.cellflow.size(); ++c)
        if (c <= bdry.isbdrycell.size() && bdry.isbdrycell(c)) h.cellflow(c) = bcflow(c);
}

void updatesedcellflow(SedHydro& h, const gridgeometry::GridGeometry& grid, const bdrygeometry::BdryGeometry& bdry,
                       const Array1<double>& faceflux) {
    const int32_t nc = static_cast<int32_t>(std::min<long>(h.cellflow.size(), grid.ncells));
    for (int32_t c = 1; c <= nc; ++c) {
        // A cell beyond the end of the flag array counts as interior, matching the test in
        // setsedcellbcflow.
        if (c <= bdry.isbdrycell.size() && bdry.isbdrycell(c)) continue;
        const GridView<const int32_t> faces = gridgeometry::getccwfacesaroundcell(grid, c);
        const GridView<const int8_t> orien = gridgeometry::getccwfaceoriensaroundcell(grid, c);
        double out = 0.0, in = 0.0;
        for (int32_t j = 1; j <= faces.size(); ++j) {
            const double q = orien(j) * faceflux(faces(j));  // positive: leaves the cell
            if (q > 0.0) out += q;
            else in -= q;
        }
        // The two sums differ when more enters than leaves or the reverse: oriented fluxes 4, -6
        // and 1 give out = 5, in = 6 and a cell flow of 6.
        h.cellflow(c) = std::max(out, in);
    }
}

void computesedfaceflux(SedHydro& h, const Array1<double>& a, const Array1<double>& b) {
    // Fills the record only; updatesedcellflow reads the fluxes passed to it, so these must be
    // handed over explicitly.
    for (long k = 1; k <= h.faceflux.size(); ++k) h.faceflux(k) = a(k) * b(k);
}

}  // namespace wep::sedimenthydrodynamics
