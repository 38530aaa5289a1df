// The diffusion-wave update of every outer iteration: face state, rating-curve flows,
// coupling flows, face gradients and g-term (at the iterate on faces whose start-of-step
// surface is level), and the held flows of the partial grid's edge faces.
#include <algorithm>
#include <cmath>
#include <limits>

#include "solver/dw_coeff.h"
#include "solver/loop_chunk.h"
#include "solver/q2d_engine_lateral.h"

namespace wep::solvercoeffdw {

double postprocessthetaflowdwintface(const Array1<double>& w0, int32_t f, const SolverCoeffDW& c,
                                     const SolverControl& control, const Array1<double>& w) {
    const double dw = facegradient::computefacegradn(c.facegrad, w, f);
    const double dw0 = facegradient::computefacegradn(c.facegrad, w0, f);
    return (c.facestate.faceconv(f) * c.gterm(f)) * (control.theta * dw + control.one_minus_theta * dw0);
}

void computefacegtermall(SolverCoeffDW& c, const Array1<double>& wg, bool partial, const GridPartialGeometry* pg) {
    facegradient::computefacewetgradauxall(c.facegrad, wg, c.facestate.facehydrad, c.gradn, c.gradt, partial, pg);
    Array1<double>& g = c.gterm;
    const Array1<double>& rad = c.facestate.facehydrad;
    // A wet face whose surface is level carries the flow of a level pool: it takes the
    // g-term of flat_slope, not 0, which would close it.
    auto wet = [&](long f) { return rad(f) > facegradient::wet_threshold; };
    const double flat_root = std::sqrt(flat_slope);
    if (!partial) {
        // Whole-array form: a magnitude below the threshold becomes +infinity, whose
        // negated reciprocal is -0.0, at a dry face.
        const long n = g.size();
        constexpr double inf = std::numeric_limits<double>::infinity();
#pragma omp parallel for schedule(static, gridops::element_chunk)
        for (long f = 1; f <= n; ++f) {
            double x = std::sqrt(std::hypot(c.gradn(f), c.gradt(f)));
            if (x < gterm_threshold) x = wet(f) ? flat_root : inf;
            g(f) = 1.0 / (-x);
        }
        return;
    }
    gridops::for_each_member(gridops::face_members(true, pg, 0), [&](int32_t f) {
        const double gn = c.gradn(f), gt = c.gradt(f);
        const double u = std::sqrt(std::sqrt(gn * gn + gt * gt));
        g(f) = u < gterm_threshold ? (wet(f) ? -1.0 / flat_root : 0.0) : -1.0 / u;
    });
}

void computefacegtermlevel(SolverCoeffDW& c, const Array1<double>& w, bool partial, const GridPartialGeometry* pg) {
    const Array1<double>& rad = c.facestate.facehydrad;
    const int32_t nf = static_cast<int32_t>(c.gterm.size());
    const gridops::Members faces = gridops::face_members(partial, pg, nf);
    // A wet face whose gradient at W0 is below the threshold (the g-term just evaluated).
    auto level = [&](int32_t f) {
        return rad(f) > facegradient::wet_threshold &&
               std::sqrt(std::hypot(c.gradn(f), c.gradt(f))) < gterm_threshold;
    };
    int32_t count = 0;
#pragma omp parallel for schedule(static, gridops::element_chunk) reduction(+ : count)
    for (int32_t k = 1; k <= faces.n; ++k) count += level(faces(k)) ? 1 : 0;
    if (count == 0) return;
    // The normal gradients of the iterate on the whole mesh, so that the tangential part of
    // every face reads its neighbours' values of this iterate.
    facegradient::computefacewetgradnall(c.facegrad, w, rad, c.gradniter, false, nullptr);
    // No steeper than the g-term of flat_slope: a gradient of the iterate below it (round-off of
    // a pool at rest) would only make the face stiffer than one pool.
    const double flat_root = std::sqrt(flat_slope);
    gridops::for_each_member(faces, [&](int32_t f) {
        if (!level(f)) return;
        const double gn = c.gradniter(f), gt = facegradient::computefacegradtaux(c.facegrad, c.gradniter, f);
        c.gterm(f) = -1.0 / std::max(std::sqrt(std::sqrt(gn * gn + gt * gt)), flat_root);
    });
}

void computebcfaceprtflowsdw(const SolverCoeffDW& c, const SolverControl& control, const Array1<double>& w0,
                             const Array1<double>& w, SolverPartialGrid& partialgrid) {
    if (!solverpartialgrid::hasprtgrid(partialgrid)) return;
    const GridPartialGeometry* pg = solverpartialgrid::getcurrentprtgrid(partialgrid);
    if (pg == nullptr) return;
    const long n = pg->facemap.size();
    Array1<double>& qb = partialgrid.face_flows;
#pragma omp parallel for schedule(static, gridops::element_chunk)
    for (long f = 1; f <= n; ++f) {
        if (pg->facemap(f) != -1 || qb(f) != solverpartialgrid::unset_flow) continue;
        qb(f) = postprocessthetaflowdwintface(w0, static_cast<int32_t>(f), c, control, w);
    }
}

void precoeffdw(SolverCoeffDW& c, SolverControl& control, HydraulicSetup& setup, const Array1<double>& w0,
                const Array1<double>& w, const Array1<double>& zb, const Array1<double>& vol,
                const Array1<double>& vn, SolverPartialGrid& partialgrid, int32_t area, bool notfirst) {
    computebcfaceprtflowsdw(c, control, w0, w, partialgrid);
    const bool partial = solverpartialgrid::hasprtgrid(partialgrid);
    const GridPartialGeometry* pg = solverpartialgrid::getcurrentprtgrid(partialgrid);
    const Array1<double>* ws0 = &w0;
    if (notfirst) {
        const long n = std::min(c.ws.size(), w0.size());
#pragma omp parallel for schedule(static, gridops::element_chunk)
        for (long i = 1; i <= n; ++i) c.ws(i) = w0(i);
        ws0 = &c.ws;
    }
    gridbathstate::updatefacestate(c.facestate, *ws0);
    hydraulicsetup::updatehydraulicsetupbcratingcurves(setup, c.ratcstate, c.facestate, *c.bdrycellface);
    q2d_compute1d(area, control, c.facestate, setup, w, zb, vol, static_cast<int32_t>(w.size()), vn,
                             static_cast<int32_t>(vn.size()));
    computefacegtermall(c, *ws0, partial, pg);
    computefacegtermlevel(c, w, partial, pg);
}

}  // namespace wep::solvercoeffdw
