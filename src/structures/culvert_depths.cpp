// Critical and normal depth in a barrel.
#include "structures/culvert_depths.h"

#include <cmath>

#include "state/mod_data.h"
#include "structures/culvert_shapes.h"

namespace wep {

// Finds the depth of greatest conveyance by trying 70 to 99 percent of the rise; a rise of 5 ft is
// tried from 3.50 to 4.95 in steps of 0.05. On a tie the deeper trial wins.
float c_dp_max_fill(const clvrt_i& g) {
    const float r = g.rise_eff;
    float best_k = -1.0f, best_y = 0.7f * r;
    for (int i = 70; i <= 99; ++i) {
        const float y = static_cast<float>(i) / 100.0f * r;
        const float k = c_props(y, 1.0f, g).conveyance;
        if (k >= best_k) {
            best_k = k;
            best_y = y;
        }
    }
    return best_y;
}

float c_dp_max(const clvrt_i& g) {
    float r = g.rise_eff;
    // Stays 0.01 ft short of the full rise for this shape; the others use a fraction of their
    // height.
    if (g.shape == 2) return r - 0.01f;
    float fill = 0.0f;
    if (g.is_filled) {
        // From 30 percent of the rise upward the fill changes the shape too much for the fixed
        // fractions, so the depth is searched for. A shallower fill is added to the rise, the
        // fraction taken of the whole height and the fill removed again: shape 1 with a rise of 5
        // and a fill of 1 gives 0.938 * 6 - 1 = 4.628.
        if (g.depth_fill >= 0.3f * r) return c_dp_max_fill(g);
        fill = g.depth_fill;
        r += fill;
    }
    float frac = 0.93f;
    switch (g.shape) {
        case 1: frac = 0.938f; break;
        case 3: frac = 0.9f; break;
        case 4:
        case 5: {
            const float s = g.span;
            // The tests run from tall to wide and the first that holds decides. With r and the
            // span both 6, the first two fail and 7.2 > 6 gives 0.94.
            if (r >= 2.0f * s) frac = 0.96f;
            else if (r > s) frac = 0.95f;
            else if (1.2f * r > s) frac = 0.94f;
            else if (2.0f * r > s) frac = 0.93f;
            else frac = 0.92f;
            break;
        }
        case 6: frac = 0.927f; break;
        default: break;
    }
    return frac * r - fill;
}

c_cr_start c_cr_beg(float q, const clvrt_i& g) {
    c_cr_start s;
    s.y_max = c_dp_max(g);
    const c_prop p = c_props(s.y_max, q, g);
    const float qg = q * q / mod_data::gravity;
    // Critical flow has q^2/g equal to A^3/T. If q^2/g, with a margin of 1 percent, exceeds that
    // ratio at y_max, no critical depth is sought below it and the full rise is used. The top
    // width is tested first because it is the divisor.
    if (p.top_width <= 0.0f || 1.01f * qg > p.area * p.area * p.area / p.top_width) {
        s.is_above = true;
        s.y = g.rise_eff;
        return s;
    }
    switch (g.shape) {
        case 4:
        case 5: s.y = 0.84f * std::pow(g.span, 0.22f) * std::pow(qg, 0.25f); break;
        case 9: s.y = s.y_max; break;
        default: s.y = 1.01f * std::pow(qg, 0.25f) / std::pow(g.rise_eff, 0.26f); break;
    }
    return s;
}

void c_critws(float q, const clvrt_i& g, c_crit& cr, c_flag& flags) {
    // A finished result is kept whatever q is, so is_done must be cleared before another flow is
    // asked for. el_base must be set beforehand.
    if (cr.is_done) return;
    if (q == 0.0f) {
        cr.y_crit = 0.0f;
        cr.vh_crit = 0.0f;
        cr.ws_crit = cr.eg_crit = cr.h_crit = cr.el_base;
        return;
    }
    const float rise = g.rise_eff;
    const float qg = q * q / mod_data::gravity;
    float y = 0.0f;
    if (g.shape == 2) {
        // Closed form for a rectangle: 200 cfs in a span of 8 ft gives the cube root of 40000 /
        // (64 * 32.2), about 2.69 ft.
        y = std::cbrt(q * q / (g.span * g.span * mod_data::gravity));
        if (y >= rise) {
            y = rise;
            flags.group.set_note(12);
        }
    } else {
        const c_cr_start s = c_cr_beg(q, g);
        if (s.is_above) {
            flags.group.set_note(12);
            y = rise;
        } else {
            bool ok = false;
            y = s.y;
            if (y < rise) {
                int hits = 0;
                for (int it = 1; it <= 10; ++it) {
                    // Newton step on A^3 - (q^2/g) T, with the slopes of area and top width taken
                    // over 0.001 ft.
                    const c_prop p0 = c_props(y, q, g), p1 = c_props(y + 0.001f, q, g);
                    const float f = p0.area * p0.area * p0.area - qg * p0.top_width;
                    const float da = (p1.area - p0.area) / 0.001f, dt = (p1.top_width - p0.top_width) / 0.001f;
                    const float df = 3.0f * p0.area * p0.area * da - qg * dt;
                    if (df == 0.0f) break;
                    float y_new = y - f / df;
                    const bool conv = std::fabs(y_new - y) <= 0.01f;
                    if (y_new < 0.01f) {
                        if (conv) {
                            ok = true;
                            y = y_new;
                        }
                        break;
                    }
                    if (y_new > s.y_max) {
                        // A step past y_max is pulled back to it; the third time this happens the
                        // search is left to the bisection.
                        y_new = s.y_max;
                        if (++hits >= 3) break;
                    }
                    const bool done = std::fabs(y_new - y) <= 0.01f;
                    y = y_new;
                    if (done) {
                        ok = true;
                        break;
                    }
                }
            }
            if (!ok) {
                // Bisection on q^2/g - A^3/T.
                y = rise / 2.0f;
                float step = rise / 2.0f;
                auto d_of = [&](float yy) {
                    // A negative value means the trial is too deep and the next step goes down. No
                    // top width counts as too deep. With a rise of 5 the step starts at 2.5 and
                    // falls below 0.01 after eight halvings.
                    const c_prop p = c_props(yy, q, g);
                    return p.top_width > 0.0f ? qg - p.area * p.area * p.area / p.top_width : -qg;
                };
                float d = d_of(y);
                for (int i = 0; i < 29 && step > 0.01f; ++i) {
                    step /= 2.0f;
                    y = d < 0.0f ? y - step : y + step;
                    d = d_of(y);
                }
                if (!(step < 0.01f)) {
                    flags.group.set_warn(30);
                    y = rise;
                }
            }
        }
    }
    y = std::min(y, rise);
    cr.vh_crit = c_props(y, q, g).vel_head;
    cr.y_crit = y;
    cr.ws_crit = cr.el_base + y;
    cr.eg_crit = cr.ws_crit + cr.vh_crit;
    cr.h_crit = y + cr.vh_crit;
    cr.is_done = true;
}

float c_q_max(const clvrt_i& g, clvrt_c& c, bool& is_over) {
    float y = c_dp_max(g);
    const c_prop p = c_props(y, 1.0f, g);
    // Manning flow at the depth of greatest conveyance. A negative slope is taken as 0 to keep the
    // square root valid; a zero roughness gives a capacity of 0, so a positive flow then counts as
    // over.
    const float q_max = p.mann > 0.0f ? mod_data::mann_coef * p.area * std::pow(p.hyd_radius, 2.0f / 3.0f) *
                                            std::sqrt(std::max(c.slope, 0.0f)) / p.mann
                                      : 0.0f;
    is_over = c.q > q_max;
    if (is_over) y = g.rise_eff;
    c.depth_qmax = y;
    return y;
}

void c_norm_d(const clvrt_i& g, clvrt_c& c, c_flag& flags) {
    // On a flat or adverse slope normal depth does not exist, and this test comes first so that an
    // earlier value is dropped. Otherwise a defined depth_n is kept, and the caller must set it to
    // undefined for a new flow.
    if (c.slope < 1e-6f) {
        c.depth_n = undefined;
        return;
    }
    if (c.depth_n < 3.0e38f) return;
    const float k = c.q / (mod_data::mann_coef * std::sqrt(c.slope));
    bool is_over = false;
    const float y0 = c_q_max(g, c, is_over);
    if (is_over) {
        c.depth_n = g.rise_eff;
        flags.group.set_note(9);
        return;
    }
    float y = y0, step = y0;
    for (int trial = 1; trial <= 31; ++trial) {
        const c_prop p = c_props(y, c.q, g);
        const float e = k * p.mann - p.area * std::pow(p.hyd_radius, 2.0f / 3.0f);
        // The step halves on each trial and only its sign comes from the balance: too little A
        // R^(2/3) goes deeper, too much goes shallower, and an exact match ends the search. From
        // y0 at 4.64 the steps run 2.32, 1.16 and on, below 0.005 at the tenth trial.
        step = e > 0.0f ? std::fabs(step) / 2.0f : (e < 0.0f ? -std::fabs(step) / 2.0f : 0.0f);
        y += step;
        if (std::fabs(step) < 0.005f) break;
        if (trial == 30) flags.group.set_warn(24);
    }
    c.depth_n = y;
}

}  // namespace wep
