// Factor of safety of a trial planar failure surface of a bank and the search for the
// failure angle of least factor of safety at one base point.

#include "sediment/bank_safety.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "sediment/bank_forces.h"
#include "sediment/bank_geometry.h"
#include "state/mod_sed_bank.h"

namespace wep::bank {

// Finds the plane angle at which a bank block is least stable. bracketandbrent bounds the angle
// from the profile, brackets a minimum and refines it, calling computefactorofsafety for each
// trial; that routine uses either the layer method or an iteration over slices. Trials share the
// `top` record and the iteration counter, so `top` describes the latest trial and the counter
// keeps growing across them. The layer arrays must be sized and filled first: boundaries need one
// entry more than the layer properties, since layer l lies between boundaries l and l + 1.
void bank_layers::allocate(int32_t nl) {
    inttotallayers = nl;
    allocate_all(nl + 1, adbllayerstation, adbllayerelevation);
    allocate_all(nl, adblunitweight, adblcohesion, adblfrictionangle, adblphib);
}

namespace {

// Single-precision constants of the method widened to double.
const double lambda_scale = static_cast<double>(0.4f);
const double hold_share = static_cast<double>(0.9f);
const double tolerance = static_cast<double>(0.005f);
// Floor for the start value, the normal-force denominator and the resisting sum, which keeps the
// divisions by them finite.
const double small = static_cast<double>(1.0e-5f);

}  // namespace

// Early returns give no_failure_fos and may leave the intersection fields of `top` from a previous
// trial, while the crack length is always reset. The counter rises by one for the layer method and
// by one per counted pass for slices.
double computefactorofsafety(int32_t& intiteration, double alpha, const bank_base& base, bank_trial_top& top,
                             bank_profile& prof, const bank_layers& lay, const bank_water& water) {
    top.dblcracklength = 0.0;
    double zc = 0.0;
    // A horizontal (or falling) plane holds no block; the factor of safety grows without
    // bound toward it, so the search is sent away from it.
    if (!(std::sin(alpha) > 0.0) || !(std::tan(alpha) > 0.0)) return no_failure_fos;

    const int32_t n = prof.intnumberofpoints;
    const int32_t nt = lay.inttotallayers;
    Array1<double>& xp = prof.adblstation;
    Array1<double>& zp = prof.adblelevation;
    const double xb = base.dblbasestation, zb = base.dblnewelevation;
    const int32_t bp = base.intbasepoint;

    int32_t nlay = std::max(1, numberoflayersinbank(zb, lay.adbllayerelevation, nt + 1));
    // A plane within one layer is a single slice; otherwise each layer crossed gets three. Two
    // layers give six slices and boundaries 1 to 7, with 1 at the ground, 4 on the layer interface
    // and 7 at the base.
    const int32_t m = (nlay == 1) ? 1 : 3;
    const int32_t ns = nlay * m;
    Array1<double> x(ns + 1), zf(ns + 1), zg(ns + 1);
    x(ns + 1) = xb;
    zf(ns + 1) = zb;

    int32_t fp = top.intfppoint;
    setfloodplainshearintersect(n, xp, zp, xb, zb, alpha, x(1), zf(1), fp);
    top.intfppoint = fp;

    // This method accepts a vertical plane, with a small allowance for rounding; the slices below
    // do not, because tan(alpha) has to stay finite.
    if (alpha < 1.5707963267949 + 1.0e-5 && mod_sed_bank::sed_bank_con.is_method_1) {
        Array1<double> layer_weight(std::max(1, nt));
        const layer_method_input in{.n = n, .nl = nlay, .ntotal = nt, .xb = xb, .zb = zb, .beta = alpha, .x1 = x(1),
                                    .zf = zf(1), .fppoint = fp, .xw = water.dblwaterbankintersectstation,
                                    .h = water.dblwaterelevation, .w = water.dblwatertable};
        const double fs = layerfactorofsafety(in, xp, zp, lay.adbllayerstation, lay.adbllayerelevation,
                                              lay.adblunitweight, lay.adblcohesion, lay.adblfrictionangle,
                                              lay.adblphib, layer_weight);
        top.dblfpintersectstation = x(1);
        top.dblfpintersectelevation = zf(1);
        ++intiteration;
        return fs;
    }
    // The method of slices needs a block of some width.
    if (alpha >= 1.5707963267949) return no_failure_fos;

    const double t = std::tan(alpha), sa = std::sin(alpha), ca = std::cos(alpha);
    auto layer_of = [m](int32_t i) { return (i - 1) / m + 1; };
    const Array1<double>& lel = lay.adbllayerelevation;
    const Array1<double>& phi = lay.adblfrictionangle;
    const Array1<double>& phib = lay.adblphib;

    // Slice boundaries: layer tops, and thirds between them.
    for (int32_t k = 1; k <= (ns - 1) / m; ++k) {
        const int32_t j = k * m + 1;
        zf(j) = lel(k + 1);
        // Places the boundary on the failure plane, landward of the base by its rise over
        // tan(alpha).
        x(j) = xb - (zf(j) - zb) / t;
    }
    for (int32_t jt = 1; jt + m <= ns + 1; jt += m) {
        const int32_t jb = jt + m;
        for (int32_t j = jt + 1; j <= jt + m - 1; ++j) {
            zf(j) = zf(jt) - (zf(jt) - zf(jb)) * (j - jt) / m;
            x(j) = x(jt) - (x(jt) - x(jb)) * (j - jt) / m;
        }
    }
    // Ground at the boundaries.
    zg(1) = zf(1);
    zg(ns + 1) = zf(ns + 1);
    // Walks landward from the base segment to the first point at or before the boundary's station
    // and interpolates the ground there. A vertical segment has dx = 0 and takes its landward
    // point instead of dividing.
    for (int32_t j = 2; j <= ns; ++j) {
        const int32_t klo = std::max(1, fp - 1);
        int32_t k = std::max(1, std::min(bp, n - 1));
        for (int32_t kk = std::min(bp, n - 1); kk >= klo; --kk) {
            k = kk;
            if (xp(kk) <= x(j)) break;
        }
        const double dx = xp(k + 1) - xp(k);
        zg(j) = (dx == 0.0) ? zp(k) : zp(k + 1) + (zp(k) - zp(k + 1)) * (xp(k + 1) - x(j)) / dx;
    }
    // Base terms.
    Array1<double> c(ns), u(ns), w(ns), nf(ns), f(ns + 1), e(ns + 1);
    const double hw = water.dblwatertable;
    for (int32_t i = 1; i <= ns; ++i) {
        const int32_t l = layer_of(i);
        const double len = std::sqrt((x(i + 1) - x(i)) * (x(i + 1) - x(i)) + (zf(i) - zf(i + 1)) * (zf(i) - zf(i + 1)));
        c(i) = len * lay.adblcohesion(l);
        const double mid = 0.5 * (zf(i) + zf(i + 1));
        // Pore-water term along the slice base, already multiplied by the friction tangent. Above
        // the water table it is negative, a suction that adds strength through phib; below it is
        // positive and acts through phi. A slice cut by the table gets both triangles, divided by
        // sin(alpha) to turn height into length along the plane: with ends at 3 and 2 m and the
        // table at 2.4 m the wet height is 0.4 and the dry one 0.6.
        if (zf(i + 1) >= hw) {
            u(i) = gamma_water * (hw - mid) * len * std::tan(phib(l));
        } else if (hw >= zf(i)) {
            u(i) = gamma_water * (hw - mid) * len * std::tan(phi(l));
        } else {
            u(i) = 0.5 * gamma_water * (hw - zf(i + 1)) * (hw - zf(i + 1)) * std::tan(phi(l)) / sa -
                   0.5 * gamma_water * (zf(i) - hw) * (zf(i) - hw) * std::tan(phib(l)) / sa;
        }
    }
    setsliceweight(n, bp, fp, xp, zp, lay.adbllayerstation, lel, zg, zf, x, ns, m, lay.adblunitweight, w);
    setwaterweight(n, bp, xp, zp, ns, x, zg, water.dblwaterbankintersectstation, water.dblwaterelevation, w);
    const double h = water.dblwaterelevation;
    // Push of the channel water against the block per metre of bank; it counts against sliding and
    // vanishes when the base stands above the water.
    const double p = (zb < h) ? 0.5 * gamma_water * (h - zb) * (h - zb) : 0.0;
    // Limits pore pressure to half the slice weight; suction, being negative, passes unchanged.
    for (int32_t i = 1; i <= ns; ++i) u(i) = std::min(u(i), 0.5 * w(i));

    // Planar-wedge start value over slices first..ns; false when nothing drives the block.
    auto start_value = [&](int32_t first, double& fval) {
        double sw = 0.0, su = 0.0, sc = 0.0;
        for (int32_t i = first; i <= ns; ++i) {
            sw += w(i) * ca * std::tan(phi(layer_of(i)));
            su += u(i);
            sc += c(i);
        }
        double swc = 0.0;
        for (int32_t i = first; i <= ns; ++i) swc += w(i) * ca;
        const double r = std::max(0.0, sw - su) + sc + p * sa * std::tan(phi(layer_of(ns)));
        const double d = (swc + p * sa) * sa - p;
        if (d <= 0.0) return false;
        fval = std::max(ca * r / d, small);
        return true;
    };
    double fos = 0.0;
    if (!start_value(1, fos)) return no_failure_fos;

    const double width = x(ns + 1) - x(1);
    if (!(width > 0.0)) return no_failure_fos;
    for (int32_t j = 1; j <= ns + 1; ++j) {
        f(j) = 0.0;
        e(j) = 0.0;
    }
    // Half sine that is zero at both ends of the block; at 45 degrees it peaks at 0.4 in the
    // middle.
    for (int32_t j = 2; j <= ns; ++j) f(j) = lambda_scale * t * std::sin(bank_pi * (x(j) - x(1)) / width);
    double err = 9999.0;
    bool crack = false;
    int32_t inner = 0;
    int32_t first = 1;
    // A single slice has no inner boundary where a crack could start, so the probe pass is
    // skipped.
    bool probe_pending = nlay > 1;

    // With several layers the first pass is a probe whose interslice forces locate the tension
    // crack. The iteration then restarts on the slices that remain, and those passes count toward
    // convergence.
    for (;;) {
        for (int32_t i = first; i <= ns; ++i) {
            const double tp = std::tan(phi(layer_of(i)));
            double ma = ca + sa * tp / fos;
            if (std::fabs(ma) < small) ma = small;
            // Normal force from vertical equilibrium, using the interslice forces of the pass
            // before (zero at first) and the current fos. Clamped at zero, since a slice base
            // cannot pull.
            nf(i) = std::max(0.0, (w(i) + (e(i) * f(i) - e(i + 1) * f(i + 1)) / t - (c(i) - u(i)) * sa / fos) / ma);
        }
        double r = 0.0, sw = 0.0;
        for (int32_t i = first; i <= ns; ++i) {
            r += (c(i) - u(i)) + nf(i) * std::tan(phi(layer_of(i)));
            sw += w(i);
        }
        if (r < small) r = small;
        // If water pressure outweighs 90 percent of the driving weight term, the block counts as
        // held.
        if (hold_share * sw * t < p) return no_failure_fos;
        const double d = sw * t - p;
        if (!(d > 0.0)) return no_failure_fos;
        const double fnew = r / (ca * d);
        for (int32_t i = first; i <= ns - 1; ++i) {
            const double tp = std::tan(phi(layer_of(i)));
            // Marches the interslice force from the top of the block toward the base with the new
            // factor of safety; both end forces stay zero.
            e(i + 1) = ((1.0 + f(i)) * e(i) + w(i) * t - (nf(i) * tp + c(i) - u(i)) / (ca * fnew)) / (1.0 + f(i + 1));
        }
        if (probe_pending) {
            // Tension crack, placed once from the probe pass.
            probe_pending = false;
            crack = true;
            int32_t j0 = ns;
            if (first + 1 > ns - 1) {
                j0 = first + 1;
            } else {
                // Looks for the first inner boundary where the force is no longer tensile; without
                // one, j0 stays at the last inner boundary.
                for (int32_t j = first + 1; j <= ns - 1; ++j) {
                    if (e(j) >= 0.0) {
                        j0 = j;
                        break;
                    }
                }
            }
            // Deepest crack the soil could hold, from the largest cohesion and friction angle and
            // the smallest unit weight of all layers. For 5000 Pa, 18000 N/m3 and 30 degrees it is
            // 2 * 5000 / 18000 * 1.732 = 0.96 m.
            double cmax = 0.0, gmin = DBL_MAX, phimax = 0.0;
            for (int32_t l = 1; l <= nt; ++l) {
                cmax = std::max(cmax, lay.adblcohesion(l));
                gmin = std::min(gmin, lay.adblunitweight(l));
                phimax = std::max(phimax, phi(l));
            }
            if (gmin > 0.0) {
                zc = 2.0 * cmax / gmin * std::tan(0.25 * bank_pi + 0.5 * phimax);
            } else {
                zc = (cmax > 0.0) ? DBL_MAX : 0.0;  // a weightless layer stands to any depth
            }
            int32_t jc = 0;
            // Goes back up the plane until the ground is no more than zc above it and the boundary
            // lies landward of the bank top. If none qualifies the block keeps its full length,
            // and the crack length ends at 0 because boundary 1 lies on the ground.
            for (int32_t j = j0; j >= 1; --j) {
                top.dblcracklength = zg(j) - zf(j);
                if (top.dblcracklength <= zc && x(j) < xp(prof.inttoppoint)) {
                    jc = j;
                    break;
                }
            }
            first = std::max(1, jc);
            int32_t fpp = n;
            while (fpp >= 2 && xp(fpp - 1) >= x(first)) --fpp;
            top.intfppoint = fpp;
            // Slices before `first` drop out, so forces and the sine function start again over the
            // shortened block.
            for (int32_t j = 1; j <= ns + 1; ++j) {
                f(j) = 0.0;
                e(j) = 0.0;
            }
            const double wc = x(ns + 1) - x(first);
            for (int32_t j = first + 1; j <= ns; ++j) f(j) = lambda_scale * t * std::sin(bank_pi * (x(j) - x(first)) / wc);
            // New start value; floored like the first so that the next pass never divides by 0.
            if (!start_value(first, fos)) return no_failure_fos;
            continue;
        }
        ++inner;
        ++intiteration;
        err = std::fabs((fnew - fos) / fnew);
        fos = fnew;
        // Needs at least two passes and a relative change within 0.005, or stops after eight. A
        // step from 1.250 to 1.245 is a change of 0.004 and ends the loop.
        if ((err <= tolerance && inner >= 2) || inner >= 8) break;
    }
    (void)crack;
    int32_t kfp = 0;
    for (int32_t k = std::min(bp, n); k >= 1; --k) {
        if (xp(k) <= x(first)) {
            kfp = k;
            break;
        }
    }
    top.intfppoint = 1 + kfp;
    top.dblfpintersectstation = x(first);
    // Raises the top from the plane to the ground by the crack depth; without a crack the added
    // height is zero.
    top.dblfpintersectelevation = zf(first) + std::min(top.dblcracklength, zc);
    return fos;
}

angle_search_result bracketandbrent(int32_t& intiteration, const bank_base& base, bank_trial_top& top,
                                    bank_profile& prof, const bank_layers& lay, const bank_water& water) {
    angle_search_result res;
    const double margin = 5.9604644775390625e-6;
    const double delta = 0.13962634015954667;
    const double xb = base.dblbasestation, zb = base.dblnewelevation;
    double thmax = 0.5 * bank_pi;
    // A plane steeper than the line from the base to a face point would pass above that point and
    // leave the ground, so the flattest such line bounds the search. Points at the base station
    // are skipped, as their slope would divide by zero.
    for (int32_t k = base.intbasepoint; k >= prof.inttoppoint && k >= 1; --k) {
        if (prof.adblstation(k) == xb) continue;
        thmax = std::min(thmax, std::atan(std::fabs((prof.adblelevation(k) - zb) / (xb - prof.adblstation(k)))));
    }
    thmax -= margin;
    const double phi1 = lay.adblfrictionangle(1);
    // Too little room below the bound for a search: returns with no evaluations and `top`
    // untouched.
    if (0.25 * phi1 > thmax) {
        res.dblfailureangle = thmax;
        res.fos = no_failure_fos;
        return res;
    }
    auto eval = [&](double a) {
        ++res.evaluations;
        return computefactorofsafety(intiteration, a, base, top, prof, lay, water);
    };
    // With phi' = 30 degrees and a bound of 80 the start angles are 15, 60 and 80. With a bound of
    // 50 the middle one no longer fits and becomes (15 + 50) / 2 = 32.5, which keeps the three in
    // ascending order.
    double a1 = 0.5 * phi1;
    if (a1 >= thmax - margin) a1 = 0.5 * thmax;
    double a2 = 0.25 * bank_pi + 0.5 * phi1;
    if (a2 >= thmax - margin) a2 = 0.5 * (a1 + thmax);
    double a3 = thmax;
    double f1 = eval(a1), f2 = eval(a2), f3 = eval(a3);
    double x, fx;
    if (f2 > f1 && f3 < f1) {
        x = a3;
        fx = f3;
    } else if (f2 > f1) {
        // Pulls the middle angle toward a1 until it is no worse than a1 or the next half gap is
        // below 8 degrees: from 15 and 60 it tries 37.5, then 26.25, and stops there.
        while (f2 > f1) {
            if ((a2 - a1) / 2.0 < delta) break;
            a3 = a2;
            f3 = f2;
            a2 = a1 + (a2 - a1) / 2.0;
            f2 = eval(a2);
        }
        x = a1;
        fx = f1;
    } else if (f2 <= f3) {
        x = a2;
        fx = f2;
    } else {
        // Mirror case, moving the middle angle toward the upper bound.
        while (f2 > f3) {
            if ((a3 - a2) / 2.0 < delta) break;
            a1 = a2;
            f1 = f2;
            a2 = a2 + (a3 - a2) / 2.0;
            f2 = eval(a2);
        }
        x = a3;
        fx = f3;
    }
    // Brent's minimisation inside [a, b].
    double a = std::min(a1, a3), b = std::max(a1, a3);
    double v = x, w = x, fv = fx, fw = fx;
    double d = 0.0, e = 0.0;
    for (int32_t counter = 1; counter <= 1000; ++counter) {
        const double xm = 0.5 * (a + b);
        // The tolerance scales with the angle, about 0.0056 rad at 1 rad; the small constant keeps
        // it above zero.
        const double tol1 = std::fabs(w) / 180.0 + 1.0e-10;
        const double tol2 = 2.0 * tol1;
        if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a)) break;
        bool parabola = false;
        if (std::fabs(e) > tol1) {
            double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double pp = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0) pp = -pp;
            q = std::fabs(q);
            // A parabola step is taken only if it is shorter than half the step before last and
            // lands inside (a, b). Otherwise the golden section shrinks the larger side. e starts
            // at 0, so the first step is golden.
            if (!(std::fabs(pp) >= std::fabs(0.5 * q * e) || pp <= q * (a - x) || pp >= q * (b - x))) {
                parabola = true;
                e = d;
                d = pp / q;
                const double u = x + d;
                if (u - a < tol2 || b - u < tol2) d = (xm - x < 0.0) ? -tol1 : tol1;
            }
        }
        if (!parabola) {
            e = (x >= xm) ? a - x : b - x;
            d = 0.3819659948348999 * e;
        }
        // Never tries an angle closer than tol1 to x, where the difference in result would be too
        // small to use.
        const double u = (std::fabs(d) >= tol1) ? x + d : (d < 0.0 ? x - tol1 : x + tol1);
        const double fu = eval(u);
        // x is the best angle so far, w the second best and v the previous w. A better u makes the
        // old x an end of the interval; a worse u becomes an end itself, so x stays enclosed.
        if (fu <= fx) {
            if (u >= x) {
                a = x;
            } else {
                b = x;
            }
            v = w;
            fv = fw;
            w = x;
            fw = fx;
            x = u;
            fx = fu;
        } else {
            if (u < x) {
                a = u;
            } else {
                b = u;
            }
            if (fu <= fw || w == x) {
                v = w;
                fv = fw;
                w = u;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    // Returns the best angle tried, while `top` still belongs to the last one, which may be
    // different.
    res.dblfailureangle = x;
    res.fos = fx;
    return res;
}

}  // namespace wep::bank
