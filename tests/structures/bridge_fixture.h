// A bridge of four rectangular sections for the bridge tests: channel walls high enough
// to hold the water, one Manning's n, and optional piers (a pier is a block of the ground
// line of sections 2 and 3; the opening records keep the plain rectangle) and an optional
// deck (low chord set 2 and high chord set 3 of sections 2 and 3).
#pragma once

#include <array>
#include <cmath>
#include <memory>

#include "hydraulics/xs_fixture.h"
#include "state/node.h"
#include "structures/bridge_records.h"

namespace wep::test {

constexpr double g_ft = 32.174;

// Rectangle of width b from station 0, invert z0, walls to z0 + 40.
inline std::unique_ptr<xs_i> rect(float b, float z0, float n = 0.03f) {
    const float top = z0 + 40.0f;
    return make_section({{0, top}, {0, z0}, {b, z0}, {b, top}}, {{0, n}}, 0, b);
}

// The same rectangle with a pier of width wp centred at the middle, standing to the top.
inline std::unique_ptr<xs_i> rect_pier(float b, float z0, float wp, float n = 0.03f) {
    const float top = z0 + 40.0f, l = 0.5f * (b - wp), r = 0.5f * (b + wp);
    return make_section({{0, top}, {0, z0}, {l, z0}, {l, top}, {r, top}, {r, z0}, {b, z0}, {b, top}}, {{0, n}}, 0, b);
}

// Adds a flat deck over the whole width: low chord at lc, high chord at hc.
inline void add_deck(xs_i& xs, float lc, float hc) {
    const float b = xs.se.sta(xs.se.num);
    se_line& low = xs.se_set(2);
    low.num = 2;
    low.sta(1) = 0, low.el(1) = lc;
    low.sta(2) = b, low.el(2) = lc;
    se_line& high = xs.se_set(3);
    high.num = 2;
    high.sta(1) = 0, high.el(1) = hc;
    high.sta(2) = b, high.el(2) = hc;
    xs.num_se = 3;
    se_elmin(xs, -1.0e38f, 1.0e38f, xs.elmin);
}

struct bridge_fix {
    std::array<std::unique_ptr<xs_i>, 4> xs;
    std::array<std::unique_ptr<xs_i>, 2> open;
    job_c jc;
    br_in bi;
    br_c bc;
    br_o bo;
    br_secs s;

    // Sections 1 and 4 of width b_out, sections 2 and 3 of width b_in (with a pier of width wp
    // when wp > 0) under a deck from lc to hc (default: 30 and 32 ft above the bed, out of the
    // water's reach), all with the invert z0 (a flat, prismatic reach when b_in = b_out).
    bridge_fix(float b_out, float b_in, float z0, float wp = 0.0f, float lc = undefined, float hc = undefined) {
        if (!is_defined(lc)) lc = z0 + 30.0f;
        if (!is_defined(hc)) hc = lc + 2.0f;
        xs[0] = rect(b_out, z0);
        xs[3] = rect(b_out, z0);
        for (int i = 1; i <= 2; ++i) {
            xs[static_cast<std::size_t>(i)] = wp > 0.0f ? rect_pier(b_in, z0, wp) : rect(b_in, z0);
            open[static_cast<std::size_t>(i - 1)] = rect(b_in, z0);
            add_deck(*xs[static_cast<std::size_t>(i)], lc, hc);
            add_deck(*open[static_cast<std::size_t>(i - 1)], lc, hc);
        }
        for (int i = 0; i < 4; ++i) s.xs[static_cast<std::size_t>(i)] = xs[static_cast<std::size_t>(i)].get();
        for (int i = 0; i < 2; ++i) s.open[static_cast<std::size_t>(i)] = open[static_cast<std::size_t>(i)].get();
        jc.is_subcritical = true;
        bi.is_piers = wp > 0.0f;
        bi.tol = 0.001f;
        bi.tol_q = 0.0001f;
        u_br_o(bo);
    }
    br_run run() { return br_run{jc, bi, bc, bo, s}; }
};

// An opening 40 ft wide and 6 ft high over a bed at 100 (low chord 106) flowing full: the
// computation-record values the set-up gives it, with orifice coefficient 0.8 and sluice
// coefficient 0.5; section 1 is the 40 ft rectangle of the fixture.
inline void pressure_opening(bridge_fix& f, float q, float ws_ds) {
    f.bc.q_total = q;
    f.bc.ws_known = f.bc.ws_start = ws_ds;
    f.bc.area_open = f.bc.area_open_us = 240.0f;
    f.bc.el_max_lc2 = 106.0f;
    f.bc.elev_bed_mean = 100.0f;
    f.bi.coef_orifice = 0.8f;
    f.bi.coef_sluice = 0.5f;
    f.bi.n_iter_max = 60;
}

// Specific force of a rectangle per unit weight: Q^2/(g b y) + b y^2 / 2.
inline double sf_rect(double q, double b, double y) { return q * q / (g_ft * b * y) + b * y * y / 2.0; }

// Root of f on [lo, hi] by bisection (f changes sign there).
template <class F>
double bisect(F f, double lo, double hi) {
    double flo = f(lo);
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi), fm = f(mid);
        if ((fm <= 0) == (flo <= 0)) {
            lo = mid;
            flo = fm;
        } else {
            hi = mid;
        }
    }
    return 0.5 * (lo + hi);
}

}  // namespace wep::test
