// Root reinforcement of bank soil layers: a fibre-bundle model with progressive breaking.

#include "sediment/bank_roots.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "services/mod_writ.h"

namespace wep::bank {
namespace {

// Turns the root rows of a soil layer into one added cohesion, by generating a set of roots and
// finding the load at which the bundle gives way. sed_rip_root drives it: it fills a soil record,
// constructrootassemblage creates the roots with their individual loads, heapsort orders the loads
// and bundle_load reads off the peak. The loads must be ascending before bundle_load runs, and
// diameters are swapped along with them so that both vectors keep describing the same root. Layers
// are handled independently of one another.
const float pi_s = 3.1415927f;

// Membership selects two things that belong together: the growth constants in growth_of and the
// diameter shares in constructrootassemblage.
bool is_group_a(int32_t code) {
    return code == 5 || code == 7 || code == 8 || code == 9 || code == 13 || code == 16;
}

struct growth_law {
    float k, n, a;
};
growth_law growth_of(int32_t code) {
    if (code == 3) return {0.1901f, 4.962f, 106.1f};
    if (is_group_a(code)) return {0.821f, 10.17f, 119.0f};
    if (code == 6) return {0.1095f, 2.7361f, 118.7f};
    if (code == 12) return {0.0993f, 3.658f, 132.3f};
    if (code == 17) return {0.1283f, 4.5227f, 118.9f};
    if (code == 19) return {0.2028f, 5.1848f, 106.8f};
    return {0.1467f, 4.162f, 105.2748f};
}

// Code 0 yields no roots, so its row is skipped before the tensile-strength check; an unlisted
// code gets 484 and can reach that check.
float mature_number(int32_t code) {
    switch (code) {
        case 0: return 0.0f;
        case 3: return 421.0f;
        case 5: return 1480.0f;
        case 6: return 890.0f;
        case 7: return 2400.0f;
        case 8: return 330.0f;
        case 9: return 460.0f;
        case 12: return 885.0f;
        case 13: return 1190.0f;
        case 16: return 6080.0f;
        case 17: return 644.0f;
        case 19: return 240.0f;
        default: return 484.0f;
    }
}

// Tensile strength T = M D^E (MPa, D in mm) of codes 1..22.
const float tensile_m[22] = {21.58f, 24.3f, 45.8f, 19.5f, 1.7f,  18.9f, 43.1f, 22.05f, 20.92f, 22.1f, 19.06f,
                             30.0f,  2.1f,  22.9f, 52.1f, 35.2f, 50.5f, 23.6f, 45.9f,  23.3f,  25.93f, 25.2f};
// The exponents are negative, so strength per unit area falls as a root gets thicker. Both tables
// are read at code - 1.
const float tensile_e[22] = {-0.8f,  -0.5f, -0.66f, -0.69f, -1.71f, -0.64f, -1.0f, -0.99f, -1.21f, -1.0f, -0.65f,
                             -0.99f, -1.65f, -0.54f, -1.04f, -1.78f, -0.94f, -0.9f, -1.1f,  -0.51f, -0.86f, -0.68f};

const float class_min[7] = {0.1f, 1.0f, 2.0f, 3.0f, 5.0f, 10.0f, 20.0f};
const float class_max[7] = {0.99f, 1.99f, 2.99f, 4.99f, 9.99f, 19.99f, 39.99f};
// Each share table adds up to 1, so rounding is what makes the class counts differ from the
// expected total.
const float share_a[7] = {0.56f, 0.31f, 0.12f, 0.01f, 0.0f, 0.0f, 0.0f};
const float share_o[7] = {0.43478f, 0.25087f, 0.15391f, 0.08696f, 0.04348f, 0.02f, 0.01f};

float orientation_factor(float x) {
    return 3.359178E-6f * x * x * x - 1.9178067E-4f * x * x + 8.788192E-3f * x + 0.8783879f;
}

}  // namespace

// With psi at or below zero both force terms stay zero and the result is the plain cohesion.
// Otherwise suction raises the cohesion through phib, and friction acts on the earth force above
// elevation zr.
float computeshearstrength(const root_layer_soil& s, float psi, float zr) {
    const float nphi = std::tan(pi_s / 4.0f + s.phi / 2.0f);
    float c = s.cohesion, v = 0.0f, h = 0.0f;
    if (psi > 0.0f) {
        c = s.cohesion + psi * std::tan(s.phib);
        float ztop = s.zt;
        const float gw = s.gw;
        if ((s.zt - gw) * (zr - gw) < 0.0f) {
            v += 0.5f * s.gamma * (ztop - gw) * (ztop - gw);
            if (s.is_last) {
                v += (ztop - gw) * s.gamma * (gw - zr);
                ztop = gw;
            }
        }
        // Below the water table the soil counts with its buoyant weight, and the water pressure
        // goes into h, which is not divided by nphi squared.
        if (zr >= gw) {
            v += 0.5f * s.gamma * (ztop - zr) * (ztop - zr);
        } else {
            v += 0.5f * (s.gamma - 9807.0f) * (ztop - zr) * (ztop - zr);
            h += 0.5f * 9807.0f * (ztop - zr) * (ztop - zr);
        }
        // Cohesion terms of the active earth force; the division means gamma must be non-zero
        // whenever psi is positive.
        h = h - 2.0f * c * (s.zt - zr) / nphi + 2.0f * c * c / s.gamma;
    }
    return c + 0.7f * std::tan(s.phi) * (v / (nphi * nphi) + h);
}

root_assemblage constructrootassemblage(const root_layer_soil& soil, const sed_bank_root& rows, int32_t layer) {
    root_assemblage out;
    float t = soil.zt - soil.zb;
    float ta = 0.0f, phisum = 0.0f;
    // Suction follows the mid-elevation of the layer: top 2 m and bottom 1 m give 15000 Pa.
    const float psi = 10000.0f * ((soil.zt + soil.zb) / 2.0f - 0.0f);
    for (int32_t s = 1; s <= rows.num_row; ++s) {
        const int32_t code = rows.i_code_a(s);
        const float pct = rows.val1_a(s), age = rows.val2_a(s), depth = rows.val3_a(s);
        // A species rooting no deeper than the thickness already taken adds no roots.
        if (!(depth > ta)) continue;
        if (ta + t > depth) t = depth - ta;
        ta += t;
        phisum += t * soil.phi;
        const float xdeg = phisum * 180.0f / pi_s;
        phisum /= t;
        const float kp = orientation_factor(xdeg);
        const growth_law g = growth_of(code);
        // At age 0 the power term vanishes and pgrowth is 1; for old plants it approaches a + 1,
        // which is 107.1 for code 3.
        const float pgrowth = g.a * std::pow(1.0f - std::exp(-g.k * age), g.n) + 1.0f;
        // Whole plants in the layer's part of the rooting depth: code 3 at 50 percent with t /
        // depth = 0.5 gives 421 * 0.5 * 0.5 = 105.25, so 105.
        const float ns = std::trunc(mature_number(code) * pct * 0.01f * t / depth);
        const double texp = static_cast<double>(ns * 0.01f) * static_cast<double>(pgrowth);
        const float* share = is_group_a(code) ? share_a : share_o;
        double cnt[7];
        double sum = 0.0;
        for (int c = 0; c < 7; ++c) {
            cnt[c] = std::trunc(texp * static_cast<double>(share[c]) + 0.5);
            sum += cnt[c];
        }
        // Class 0 absorbs the rounding difference, so the total becomes texp rounded to the
        // nearest integer. With texp = 0.7 every class first rounds to 0, then class 0 becomes
        // trunc(1.2) = 1.
        if (sum != texp + 0.5) {
            cnt[0] = std::trunc(cnt[0] + (texp + 0.5) - sum);
            sum = 0.0;
            for (int c = 0; c < 7; ++c) sum += cnt[c];
        }
        // Must precede the code check, so that a row without roots cannot stop the run.
        if (!(sum > 0.0)) continue;
        if (code < 1 || code > 22) {
            mod_writ::capacity_stop("Root reinforcement (sed_rip_root)",
                                    "species code " + std::to_string(code) + " of soil layer " +
                                        std::to_string(layer) + " has no tensile-strength law");
        }
        const float m = tensile_m[code - 1], e = tensile_e[code - 1];
        for (int c = 0; c < 7; ++c) {
            const long nc = static_cast<long>(cnt[c]);
            for (long j = 1; j <= nc; ++j) {
                // Spreads the nc roots evenly strictly inside the class limits and converts mm to
                // m: a single root in class 0 gets 0.1 + 0.89 / 2 = 0.545 mm.
                const double dd = (static_cast<double>(class_min[c]) +
                                   static_cast<double>(class_max[c] - class_min[c]) * static_cast<double>(j) /
                                       static_cast<double>(nc + 1)) /
                                  1000.0;
                const float d = static_cast<float>(dd);
                // Area in m2 times strength in MPa times 1000 gives kN; the strength law itself
                // takes the diameter in mm, hence 1000 d.
                const float ft = kp * (pi_s / 4.0f) * d * d * 1000.0f * m * std::pow(1000.0f * d, e);
                out.tensile_sum += static_cast<double>(ft);
                // Root length grows with diameter (about 0.40 m at 1 mm); the cap keeps the
                // elevation passed to computeshearstrength inside the thickness t.
                const float len = std::min(t, 50.237728f * std::pow(d, 0.7f));
                const float tau = computeshearstrength(soil, psi, soil.zt - len);
                // Pull-out resistance: perimeter pi d times length 50.24 d^0.7 times shear
                // strength, in kN.
                const float fp = kp * 50.237728f * pi_s * tau * std::pow(d, 1.7f) / 1000.0f;
                out.diam.push_back(d);
                // A root fails by whichever comes first, snapping or slipping out. tensile_sum
                // above counts the snapping force regardless.
                out.load.push_back(std::min(ft, fp));
            }
        }
    }
    out.thickness = t;
    return out;
}

void heapsort(std::vector<float>& load, std::vector<float>& diam, int32_t start, int32_t count) {
    // Sift element `start` (1-based) down the max-heap of the first `count` elements.
    int32_t i = start;
    for (;;) {
        int32_t child = 2 * i;
        if (child > count) break;
        // With 1-based positions the left child sits at index child - 1 and its right sibling at
        // index child; the larger one must move up to keep the heap order.
        if (child < count && load[static_cast<std::size_t>(child)] > load[static_cast<std::size_t>(child - 1)]) ++child;
        if (load[static_cast<std::size_t>(child - 1)] > load[static_cast<std::size_t>(i - 1)]) {
            std::swap(load[static_cast<std::size_t>(child - 1)], load[static_cast<std::size_t>(i - 1)]);
            std::swap(diam[static_cast<std::size_t>(child - 1)], diam[static_cast<std::size_t>(i - 1)]);
            i = child;
        } else {
            break;
        }
    }
}

// Once the i weakest roots have broken, the other n - i share the load equally. Sorted loads 1, 2,
// 4 give 3, 4, 4, so the peak is 4; an empty bundle gives 0.
double bundle_load(const std::vector<float>& sorted) {
    const std::size_t n = sorted.size();
    double fmax = 0.0;
    for (std::size_t i = 0; i < n; ++i) fmax = std::max(fmax, static_cast<double>(sorted[i]) * static_cast<double>(n - i));
    return fmax;
}

void sed_rip_root(int32_t nl, const Array1<double>& lel, const Array1<double>& unit_wt, const Array1<double>& cohesion,
                  const Array1<double>& phi, const Array1<double>& phib, double watertable, int32_t introotlayers,
                  const Array1<sed_bank_root>& roots, Array1<double>& adblriproot, Array1<double>& adblwu) {
    // Cleared up front because layers without roots are skipped below and must still report zero.
    for (int32_t k = 1; k <= introotlayers; ++k) {
        adblriproot(k) = 0.0;
        adblwu(k) = 0.0;
    }
    const int32_t nk = std::min(nl, introotlayers);
    for (int32_t k = 1; k <= nk; ++k) {
        if (k > roots.ubound() || !roots(k).is_root) continue;
        root_layer_soil s;
        s.zt = static_cast<float>(lel(k));
        s.zb = static_cast<float>(lel(k + 1));
        s.gamma = static_cast<float>(unit_wt(k));
        s.cohesion = static_cast<float>(cohesion(k));
        s.phi = static_cast<float>(phi(k));
        s.phib = static_cast<float>(phib(k));
        s.gw = static_cast<float>(watertable);
        s.is_last = (k == nl);
        root_assemblage a = constructrootassemblage(s, roots(k), k);
        const int32_t n = static_cast<int32_t>(a.load.size());
        // Builds the heap from the last parent upward; positions past n / 2 have no children and
        // already are heaps.
        for (int32_t i = n / 2; i >= 1; --i) heapsort(a.load, a.diam, i, n);
        // Moves the largest remaining load to the end and repairs the shortened heap, which leaves
        // the loads ascending.
        for (int32_t i = n; i >= 2; --i) {
            std::swap(a.load[0], a.load[static_cast<std::size_t>(i - 1)]);
            std::swap(a.diam[0], a.diam[static_cast<std::size_t>(i - 1)]);
            heapsort(a.load, a.diam, 1, i - 1);
        }
        const double fmax = bundle_load(a.load);
        // Converts kN to N and spreads the peak over the thickness: 5 kN over 0.5 m gives 10000
        // Pa.
        adblriproot(k) = (a.thickness > 0.0f) ? 1000.0 * fmax / static_cast<double>(a.thickness) : 0.0;
        adblwu(k) = 1000.0 * a.tensile_sum;
    }
}

}  // namespace wep::bank
