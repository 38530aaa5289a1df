// Outlet control.
#include "structures/culvert_outlet.h"

#include <algorithm>
#include <cmath>

#include "structures/culvert_depths.h"
#include "structures/culvert_profile.h"
#include "structures/culvert_shapes.h"

namespace wep {

namespace {

// The barrels' no-siphon check applies only with the inlet below its crown; a lip check
// switch is not carried by the group records.
constexpr bool is_check_lip = false;


float exit_loss(const cuv_c& x, const clvrt_i& g, float hv, float e_out) {
    float loss = hv > x.vh_ds ? g.kx * (hv - x.vh_ds) : 0.0f;
    if (e_out - loss > x.eg_ds) loss = e_out - x.eg_ds;
    return loss;
}

void set_full(clvrt_c& c) {
    c.is_full = true;
    c.is_out_full = true;
}

// Inlet depth whose energy best matches the full-flow energy inside the inlet.
void no_siphon_depth(const cuv_c& x, const clvrt_i& g, clvrt_c& c) {
    const float rise = g.rise_eff;
    const float target = x.eg_ds + c.loss_exit + c.loss_fric;
    auto err = [&](float y) { return std::fabs(g.inv_us_eff + y + c_props(y, c.q, g).vel_head - target); };
    float best_y = rise, best_e = err(rise);
    for (int k = 99; k >= 1; --k) {
        const float y = static_cast<float>(k) * rise / 100.0f;
        const float e = err(y);
        if (e < best_e) {
            best_e = e;
            best_y = y;
        }
    }
    if (best_y < rise) {
        float d = rise - best_y;
        const float y_lo = std::max(best_y - d / 2.0f, 0.0f);
        if (y_lo + d > rise) d = rise - y_lo;
        const float y_mid = best_y;
        best_e = err(y_mid);
        for (int j = 20; j >= 0; --j) {
            const float y = y_lo + static_cast<float>(j) * d / 20.0f;
            const float e = err(y);
            if (e < best_e) {
                best_e = e;
                best_y = y;
            }
        }
    }
    const float hv = c_props(best_y, c.q, g).vel_head;
    c.depth_i = best_y;
    c.loss_entr = g.ke * hv;
    c.eg_oc = g.inv_us_eff + best_y + hv + c.loss_entr;
}

// Depth between y_lo and the rise at which the barrel's specific energy for flow q is e (the
// rise when even that falls short), by bisection: the energy rises with the depth above
// critical depth, where y_lo lies.
float outlet_depth_at_energy(const clvrt_i& g, float q, float y_lo, float e) {
    const float rise = g.rise_eff;
    const auto energy = [&](float y) { return y + c_props(y, q, g).vel_head; };
    if (energy(rise) <= e) return rise;
    float lo = y_lo, hi = rise;
    for (int k = 0; k < 40 && hi - lo > 1.0e-5f; ++k) {
        const float mid = 0.5f * (lo + hi);
        if (energy(mid) < e) lo = mid;
        else hi = mid;
    }
    return 0.5f * (lo + hi);
}

}  // namespace

c_ws_values c_ws_cal(const cuv_c& x, const clvrt_i& g, const clvrt_c& c, float z) {
    c_ws_values r;
    if (c.is_up_step) {
        const float hv = c_props(z - g.inv_ds_eff, c.q, g).vel_head;
        const float loss = hv > x.vh_ds ? g.kx * (hv - x.vh_ds) : 0.0f;
        r.ws = x.eg_ds + loss - hv;
        r.eg = x.eg_ds + loss;
    } else {
        const float hv = c_props(z - g.inv_us_eff, c.q, g).vel_head;
        const float loss = g.ke * hv;
        r.ws = x.eg_us - loss - hv;
        r.eg = x.eg_us - loss;
    }
    return r;
}

void c_full(const cuv_c& x, float length, const clvrt_i& g, clvrt_c& c, c_prop& prop) {
    const float rise = g.rise_eff;
    prop = c_props(rise, c.q, g);
    const float hv = prop.vel_head;
    c.loss_fric = 29.167257f * length * prop.mann * prop.mann / std::pow(prop.hyd_radius, 4.0f / 3.0f) * hv;
    c.loss_entr = g.ke * hv;
    c.loss_exit = exit_loss(x, g, hv, (rise + hv) + g.inv_ds_eff);
}

void c_dpth_o(const cuv_c& x, const clvrt_i& g, clvrt_c& c, c_crit& cr, c_flag& flags) {
    const float rise = g.rise_eff, inv = g.inv_ds_eff, crown = inv + rise;
    if (c.q == 0.0f) {
        c.depth_o = std::min(rise, x.eg_ds - inv);
        return;
    }
    c_critws(c.q, g, cr, flags);
    bool done = false;
    float z = 0.0f;
    const bool is_held_under = g.outlet_mode == 2;
    const float y_under = std::nextafter(rise, 0.0f);
    if (cr.y_crit >= rise) {
        set_full(c);
        c.depth_o = rise;
        done = true;
    } else if (g.kx >= 1.0f) {
        // The outlet runs full with the tailwater at or over its crown. An unsteady step may
        // hold that finding from its first iteration (outlet_mode 1 over, 2 under): then a
        // tailwater over the crown leaves the outlet just under it, part full.
        if (g.outlet_mode == 0 ? x.ws_ds >= crown : g.outlet_mode == 1) {
            set_full(c);
            c.depth_o = rise;
            done = true;
        } else {
            c.depth_o = x.ws_ds >= cr.ws_crit ? x.ws_ds - inv : cr.y_crit;
            if (is_held_under) c.depth_o = std::min(c.depth_o, y_under);
            const float e_out = c.depth_o + c_props(c.depth_o, c.q, g).vel_head + inv;
            if (x.eg_ds > e_out) {
                flags.outlet.set_warn(37);
                if (x.vh_ds == 0.0f) {
                    // The tailwater runs faster than the barrel at the tailwater's depth, and
                    // the record carries no tailwater velocity head (a network evaluation,
                    // whose tailwater energy holds it): the outlet stands where the barrel's
                    // energy equals the tailwater's, with no expansion loss into the faster
                    // channel. That stage meets the tailwater's where the two velocities are
                    // equal, so the outlet depth, and the energy the flow needs, do not jump
                    // there (the search below would put the outlet at the tailwater's energy
                    // line, a velocity head higher).
                    c.depth_o = outlet_depth_at_energy(g, c.q, c.depth_o, x.eg_ds - inv);
                    if (c.depth_o >= rise && is_held_under) c.depth_o = y_under;
                    if (c.depth_o >= rise) set_full(c);
                    done = true;
                } else {
                    z = std::min((e_out + x.eg_ds) / 2.0f, crown);
                }
            } else {
                done = true;
            }
        }
    } else {
        // An exit loss under 1 recovers part of the barrel's velocity head at the outlet, which
        // runs full where the stage that recovery gives at the crown reaches within 0.1 ft of
        // it. The step's first iteration finds it; the later ones may hold that finding
        // (outlet_mode), as for the tailwater over the crown above.
        // A full outlet leaves with at least the crown's stage and the barrel's velocity head:
        // with the tailwater's energy under the crown (within the 0.1 ft) the full form loses
        // the whole excess at the exit, and needs the crown's energy and more at every flow,
        // where the part-full outlet needs little more than the tailwater's energy at a small
        // flow. The energy the flow needs would leap by up to 0.1 ft between the forms, and a
        // headwater within that leap would get no flow from the full form. The outlet runs
        // full once the tailwater's energy reaches the crown.
        const c_ws_values at_crown = c_ws_cal(x, g, c, crown);
        const bool is_full_reach = at_crown.ws + 0.1f >= crown && !(x.eg_ds < crown);
        if (g.outlet_mode == 0 ? is_full_reach : g.outlet_mode == 1) {
            set_full(c);
            c.depth_o = rise;
            done = true;
        } else {
            const c_ws_values at_crit = c_ws_cal(x, g, c, cr.ws_crit);
            if (cr.ws_crit >= at_crit.ws) {
                c.depth_o = cr.y_crit;
                flags.outlet.set_note(10);
                done = true;
            } else {
                z = cr.ws_crit + 0.7f * (std::min(crown, x.ws_ds) - cr.ws_crit);
            }
        }
    }
    if (!done) {
        float zc = c_ws_cal(x, g, c, z).ws;
        float best_err = std::fabs(z - zc), best = zc;
        int n = 0;
        while (!(g.el_tol >= best_err)) {
            if (++n > 15) {
                flags.outlet.set_warn(31);
                break;
            }
            z = std::max(zc, cr.ws_crit);
            zc = c_ws_cal(x, g, c, z).ws;
            const float err = std::fabs(z - zc);
            if (err < best_err) {
                best_err = err;
                best = zc;
            }
        }
        if (best > crown && !is_held_under) set_full(c);
        c.depth_o = std::max(cr.ws_crit, best) - inv;
        if (is_held_under) c.depth_o = std::min(c.depth_o, y_under);
    }
    const float hv = c_props(c.depth_o, c.q, g).vel_head;
    c.loss_exit = exit_loss(x, g, hv, c.depth_o + hv + inv);
    if (!c.is_full && c.depth_o >= rise) set_full(c);
}

void c_outlet(const cuv_c& x, const clvrt_i& g, clvrt_c& c, const clvrt_o& o, c_crit& cr, c_flag& flags) {
    const float rise = g.rise_eff, len = g.length;
    c_dpth_o(x, g, c, cr, flags);
    c_prop full{};
    float hv_full = c_props(rise, c.q, g).vel_head;
    if (c.q == 0.0f) {
        // No flow: the barrel stands at the downstream energy level.
        c.depth_i = std::min(rise, x.eg_ds - g.inv_us_eff);
        c.loss_fric = c.loss_entr = c.loss_exit = 0.0f;
        c.eg_oc = x.eg_ds;
        if (x.eg_add < 3.0e38f) c.eg_oc += x.eg_add;
        return;
    }
    bool need_profile = !c.is_full;
    if (c.is_full) {
        c_full(x, len, g, c, full);
        hv_full = full.vel_head;
        c.length_full = len;
        c.depth_i = rise;
        c.eg_oc = x.eg_ds + c.loss_exit + c.loss_fric + c.loss_entr;
        // Does full flow reach the inlet?
        c_norm_d(g, c, flags);
        const float h_us = x.eg_ds + c.loss_exit + c.loss_fric - hv_full - rise - g.inv_us_eff;
        if (h_us >= 0.0f || (h_us >= -0.5f && c.depth_n > cr.y_crit) || cr.y_crit >= rise) {
            for (int k = 2; k <= c_stations; ++k) c.depth_sta[k - 1] = rise;
        } else {
            c.is_full = false;
            c.is_part_full = true;
            const float h_ds = x.eg_ds + c.loss_exit - hv_full - rise - g.inv_ds_eff;
            c.length_full = h_ds > 0.0f ? len * h_ds / (h_ds - h_us) : 0.0f;
            c_full(x, c.length_full, g, c, full);
            need_profile = true;
        }
    }
    if (need_profile) {
        c_prop p{};
        float dist = 0.0f;
        c.is_up_step = true;
        c_bckwtr(g, c, o, cr, p, dist, x.eg_ds, flags);
        if (c.is_went_full) {
            c_full(x, c.length_full, g, c, full);
            hv_full = full.vel_head;
            const float crown = g.inv_ds_eff + dist * (g.inv_us_eff - g.inv_ds_eff) / len + rise;
            c.eg_oc = crown + c.loss_fric + c.loss_entr + hv_full;
        } else {
            c.eg_oc = g.inv_us_eff + c.depth_i + p.vel_head + c.loss_entr;
        }
    }
    // No siphon: a barrel cannot hold the inlet full below the energy that keeps it full.
    if (c.is_full || c.is_went_full) {
        const float ws_in = c.eg_oc - c.loss_entr - hv_full;
        if (is_check_lip || ws_in < g.inv_us_eff + rise) {
            const float e_keep = g.inv_us_eff + c.depth_i + hv_full + c.loss_entr;
            if (e_keep > c.eg_oc) {
                if (g.inv_us_eff >= g.inv_ds_eff && x.ws_ds > g.inv_ds_eff + rise) {
                    // Full from the outlet up to where the water line meets the crown line.
                    const float dw = (ws_in - x.ws_ds) / len, dc = (g.inv_us_eff - g.inv_ds_eff) / len;
                    float lf = dc != dw ? (x.ws_ds - (g.inv_ds_eff + rise)) / (dc - dw) : len;
                    lf = std::clamp(lf, 0.0f, len);
                    c.length_full = lf;
                    c.is_full = false;
                    c.is_part_full = true;
                    c.is_went_full = false;
                    c_full(x, lf, g, c, full);
                    c_prop p{};
                    float dist = 0.0f;
                    c_bckwtr(g, c, o, cr, p, dist, x.eg_ds, flags);
                    c.eg_oc = g.inv_us_eff + c.depth_i + p.vel_head + c.loss_entr;
                } else {
                    no_siphon_depth(x, g, c);
                }
            }
        }
    }
    if (x.eg_add < 3.0e38f) c.eg_oc += x.eg_add;
}

}  // namespace wep
