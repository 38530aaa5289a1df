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

namespace {

// The g-term of face f from its normal and tangential gradients at W0: the whole-array
// form on the full mesh (a level dry face -0.0), the single-face form on a partial grid
// (a level dry face +0.0). x0 receives sqrt(|grad W|) of the whole-array form.
inline double full_gterm(double gn, double gt, bool wet, double flat_root, double& x0) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    double x = std::sqrt(std::hypot(gn, gt));
    x0 = x;
    if (x < gterm_threshold) x = wet ? flat_root : inf;
    return 1.0 / (-x);
}
inline double partial_gterm(double gn, double gt, bool wet, double flat_root) {
    const double u = std::sqrt(std::sqrt(gn * gn + gt * gt));
    return u < gterm_threshold ? (wet ? -1.0 / flat_root : 0.0) : -1.0 / u;
}

// A wet face whose gradient at W0 is below the threshold.
inline bool is_level(const SolverCoeffDW& c, int32_t f) {
    return c.facestate.facehydrad(f) > facegradient::wet_threshold &&
           std::sqrt(std::hypot(c.gradn(f), c.gradt(f))) < gterm_threshold;
}

// The faces level at W0 (count of them given) take their g-term from the iterate w.
void level_gterms(SolverCoeffDW& c, const Array1<double>& w, const gridops::Members& faces, int32_t count) {
    if (count == 0) return;
    const Array1<double>& rad = c.facestate.facehydrad;
    // The normal gradients of the iterate on the whole mesh, so that the tangential part of
    // every face reads its neighbours' values of this iterate.
    facegradient::computefacewetgradnall(c.facegrad, w, rad, c.gradniter, false, nullptr);
    // No steeper than the g-term of flat_slope: a gradient of the iterate below it (round-off of
    // a pool at rest) would only make the face stiffer than one pool.
    const double flat_root = std::sqrt(flat_slope);
    gridops::for_each_member(faces, [&](int32_t f) {
        if (!is_level(c, f)) return;
        const double gn = c.gradniter(f), gt = facegradient::computefacegradtaux(c.facegrad, c.gradniter, f);
        c.gterm(f) = -1.0 / std::max(std::sqrt(std::sqrt(gn * gn + gt * gt)), flat_root);
    });
}

// computefacegtermall at W0 and the count of the faces computefacegtermlevel finds level,
// in one parallel region: the wet normal gradients of every face visited, then per face its
// auxiliary tangential gradient, g-term and level test (each face's values as the separate
// passes give them). -1 when the operator's rows do not match the faces (no pass made).
int32_t gterms_and_level_count(SolverCoeffDW& c, const Array1<double>& wg, bool partial,
                               const GridPartialGeometry* pg) {
    const facegradient::FaceGradient& fg = c.facegrad;
    const int32_t nf = fg.grid != nullptr ? fg.grid->nfaces : 0;
    if (c.gterm.size() != nf) return -1;
    const SparseMatrix_d& m = fg.gradn;
    const int32_t rows = static_cast<int32_t>(std::max(m.ia.size() - 1, 0L));
    const int32_t nrows = std::max(matrices::numrows(m), 0);
    const Array1<double>& rad = c.facestate.facehydrad;
    Array1<double>& gn = c.gradn;
    Array1<double>& gt = c.gradt;
    Array1<double>& g = c.gterm;
    auto dry = [&](int32_t f) { return rad(f) <= facegradient::wet_threshold; };
    const gridops::Members faces = gridops::face_members(partial, pg, nf);
    const int chunk = gridops::taken_chunk_for(faces.n);
    const double flat_root = std::sqrt(flat_slope);
    int32_t count = 0;
    // the loops dealt by shares: a thread takes the faces of the cells it takes in the
    // step's other loops (the faces numbered along the cells)
    gridops::TeamShares shares;
#pragma omp parallel reduction(+ : count)
    {
        if (!partial) {
            shares.deal(1, rows, gridops::taken_chunk_for(rows), [&](long lo, long hi) {
                for (auto f = static_cast<int32_t>(lo); f <= hi; ++f) {
                    const double v = f <= nrows ? facegradient::computefacegradn(fg, wg, f) : 0.0;
                    gn(f) = dry(f) ? 0.0 : v;
                }
            });
            shares.barrier();
            shares.deal(1, nf, gridops::taken_chunk_for(nf), [&](long lo, long hi) {
                for (auto f = static_cast<int32_t>(lo); f <= hi; ++f) {
                    gt(f) = dry(f) ? 0.0 : faceinterp::computeinterptanmean(*fg.interp, *fg.grid, gn, f);
                    double x0 = 0.0;
                    const bool wet = !dry(f);
                    g(f) = full_gterm(gn(f), gt(f), wet, flat_root, x0);
                    count += wet && x0 < gterm_threshold ? 1 : 0;
                }
            });
        } else {
            shares.deal(1, faces.n, chunk, [&](long lo, long hi) {
                for (auto k = static_cast<int32_t>(lo); k <= hi; ++k) {
                    const int32_t f = faces(k);
                    gn(f) = dry(f) ? 0.0 : facegradient::computefacegradn(fg, wg, f);
                }
            });
            shares.barrier();
            shares.deal(1, faces.n, chunk, [&](long lo, long hi) {
                for (auto k = static_cast<int32_t>(lo); k <= hi; ++k) {
                    const int32_t f = faces(k);
                    gt(f) = dry(f) ? 0.0 : faceinterp::computeinterptanmean(*fg.interp, *fg.grid, gn, f);
                    g(f) = partial_gterm(gn(f), gt(f), !dry(f), flat_root);
                    count += is_level(c, f) ? 1 : 0;
                }
            });
        }
    }
    return count;
}

}  // namespace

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
#pragma omp parallel for schedule(dynamic, gridops::taken_chunk_for(n))
        for (long f = 1; f <= n; ++f) {
            double x0 = 0.0;
            g(f) = full_gterm(c.gradn(f), c.gradt(f), wet(f), flat_root, x0);
        }
        return;
    }
    gridops::for_each_member(gridops::face_members(true, pg, 0),
                             [&](int32_t f) { g(f) = partial_gterm(c.gradn(f), c.gradt(f), wet(f), flat_root); });
}

void computefacegtermlevel(SolverCoeffDW& c, const Array1<double>& w, bool partial, const GridPartialGeometry* pg) {
    const int32_t nf = static_cast<int32_t>(c.gterm.size());
    const gridops::Members faces = gridops::face_members(partial, pg, nf);
    int32_t count = 0;
    const int chunk = gridops::taken_chunk_for(faces.n);
#pragma omp parallel for schedule(dynamic, chunk) reduction(+ : count)
    for (int32_t k = 1; k <= faces.n; ++k) count += is_level(c, faces(k)) ? 1 : 0;
    level_gterms(c, w, faces, count);
}

void computebcfaceprtflowsdw(const SolverCoeffDW& c, const SolverControl& control, const Array1<double>& w0,
                             const Array1<double>& w, SolverPartialGrid& partialgrid) {
    if (!solverpartialgrid::hasprtgrid(partialgrid)) return;
    const GridPartialGeometry* pg = solverpartialgrid::getcurrentprtgrid(partialgrid);
    if (pg == nullptr) return;
    const long n = pg->facemap.size();
    Array1<double>& qb = partialgrid.face_flows;
#pragma omp parallel for schedule(dynamic, gridops::taken_chunk_for(n))
    for (long f = 1; f <= n; ++f) {
        if (pg->facemap(f) != -1 || qb(f) != solverpartialgrid::unset_flow) continue;
        qb(f) = postprocessthetaflowdwintface(w0, static_cast<int32_t>(f), c, control, w);
    }
}

void precoeffdw(SolverCoeffDW& c, SolverControl& control, HydraulicSetup& setup, const Array1<double>& w0,
                const Array1<double>& w, const Array1<double>& zb, const Array1<double>& vol,
                const Array1<double>& vn, SolverPartialGrid& partialgrid, int32_t area, const compute1d_fn& compute1d,
                bool notfirst) {
    const bool partial = solverpartialgrid::hasprtgrid(partialgrid);
    const GridPartialGeometry* pg = solverpartialgrid::getcurrentprtgrid(partialgrid);
    // computebcfaceprtflowsdw and, in a later outer iteration, the copy of W0 into the
    // scratch surfaces side by side (the flows read W0 and W, not the copy), then the face
    // state at the start-of-step surfaces, in one parallel region: the face state reads the
    // copy and changes the face values the held flows read, so it waits for both.
    const GridPartialGeometry* edge = partial ? pg : nullptr;
    const long nedge = edge != nullptr ? edge->facemap.size() : 0;
    const long nws = notfirst ? std::min(c.ws.size(), w0.size()) : 0;
    Array1<double>& qb = partialgrid.face_flows;
    const Array1<double>* ws0 = notfirst ? &c.ws : &w0;
    gridops::TeamShares shares;
#pragma omp parallel
    {
#pragma omp for schedule(dynamic, gridops::taken_chunk_for(nedge)) nowait
        for (long f = 1; f <= nedge; ++f) {
            if (edge->facemap(f) != -1 || qb(f) != solverpartialgrid::unset_flow) continue;
            qb(f) = postprocessthetaflowdwintface(w0, static_cast<int32_t>(f), c, control, w);
        }
#pragma omp for schedule(dynamic, gridops::taken_chunk_for(nws)) nowait
        for (long i = 1; i <= nws; ++i) c.ws(i) = w0(i);
        shares.barrier();
        gridbathstate::updatefacestate_team(c.facestate, *ws0, &shares);
    }
    hydraulicsetup::updatehydraulicsetupbcratingcurves(setup, c.ratcstate, c.facestate, *c.bdrycellface);
    q2d_compute1d(compute1d, area, control, c.facestate, setup, w, zb, vol, static_cast<int32_t>(w.size()), vn,
                             static_cast<int32_t>(vn.size()));
    const int32_t level = gterms_and_level_count(c, *ws0, partial, pg);
    if (level < 0) {
        computefacegtermall(c, *ws0, partial, pg);
        computefacegtermlevel(c, w, partial, pg);
    } else {
        level_gterms(c, w, gridops::face_members(partial, pg, static_cast<int32_t>(c.gterm.size())), level);
    }
}

}  // namespace wep::solvercoeffdw
