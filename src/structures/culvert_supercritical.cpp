// Supercritical and steep culvert barrels.
#include "structures/culvert_supercritical.h"

#include <algorithm>
#include <cmath>

#include "structures/culvert_depths.h"
#include "structures/culvert_end_values.h"
#include "structures/culvert_energy.h"
#include "structures/culvert_outlet.h"
#include "structures/culvert_profile.h"
#include "structures/culvert_shapes.h"

namespace wep {

namespace {

// The group records carry no lip-check switch: the full-inlet test is always made.
constexpr bool is_check_lip = false;

// Common measure for the regime decisions below. Callers also pass a y greater than the rise,
// where it stands for the pressure head above the invert, so that a full barrel and a free-surface
// jet can be weighed on one scale.
float momentum(const clvrt_i& g, float q, float y) { return c_props(y, q, g).momentum; }

// The copy a supercritical computation starts from: the group record with the full-barrel
// state of the subcritical computation cleared.
void start_copy(const clvrt_c& c, clvrt_c& cp) {
    cp = c;
    cp.is_out_full = cp.is_full = cp.is_part_full = cp.is_went_full = cp.is_up_step = false;
    cp.length_full = undefined;
}

}  // namespace

// Both momenta use the barrel flow of c, so the two depths must belong to that flow. A tie goes to
// the subcritical depth: 40 ft3 against 40 ft3 gives is_sub true.
c_mx_result c_mx_chk(float y_sub, float y_sup, const clvrt_i& g, const clvrt_c& c) {
    c_mx_result r;
    r.m_sub = momentum(g, c.q, y_sub);
    r.m_sup = momentum(g, c.q, y_sup);
    r.is_sub = r.m_sub >= r.m_sup;
    return r;
}

// Searches below critical depth for the depth whose energy need, three rises below the inlet,
// equals the headwater energy left after the entrance loss. On that branch the need grows as the
// depth shrinks, which is what the bracket relies on. has_vena is cleared first and set only on
// convergence, so an early return and 100 failed trials both read as no vena contracta.
void c_vena(const clvrt_i& g, clvrt_c& cp, c_crit& cr, c_flag& flags) {
    cp.has_vena = false;
    const float rise = g.rise_eff, l_vc = 3.0f * rise;
    const c_prop full = c_props(rise, cp.q, g);
    const float sf_in = c_fric_slope(g, cp.q, rise);
    // The entrance loss uses the velocity head of the full barrel because the inlet section is
    // taken as full here; a converged result sets cp.depth_i to the rise for the same reason.
    const float e_avail = cp.eg_ic - g.ke * full.vel_head - g.inv_us_eff;
    c_critws(cp.q, g, cr, flags);
    // Specific energy at y plus friction over l_vc, less the fall of the invert over that reach.
    // Friction is the mean of the slopes at the full inlet and at y: a mean of 0.03 on a bed slope
    // of 0.01 adds 0.4 ft over 20 ft.
    auto e_req = [&](float y) {
        const c_prop p = c_props(y, cp.q, g);
        return y + p.vel_head + ((c_fric_slope(g, cp.q, y) + sf_in) / 2.0f - cp.slope) * l_vc;
    };
    const float yc = cr.y_crit;
    // If critical depth already needs more energy than there is, a shallower depth needs more
    // still, so the search is not started.
    if (!(yc > 0.0f) || e_req(yc) > e_avail || !(e_avail > 0.0f)) return;
    float y_hi = yc, y_lo = 0.0f, y = yc / 2.0f;
    if (e_req(y) > e_avail) {
        y_lo = y;
    } else {
        y_hi = y;
        // Divides the depth by three until one needs too much energy, moving y_hi down with it so
        // that the two limits keep enclosing the answer. With yc = 3 ft the depths are 1.5, 0.5,
        // 0.167 and 0.056 ft; the next, 0.019 ft, is below 0.02 ft and ends the search.
        int divisions = 0;
        while (true) {
            y /= 3.0f;
            if (++divisions > 10 || y < 0.02f) return;
            if (e_req(y) > e_avail) {
                y_lo = y;
                break;
            }
            y_hi = y;
        }
    }
    // Relative errors at the limits: e_hi is zero or negative, e_lo positive. The straight line
    // between them gives the first trial; y_hi = 3, e_hi = -0.2, y_lo = 1.5 and e_lo = 0.3 give
    // 2.4 ft.
    float e_hi = e_req(y_hi) / e_avail - 1.0f, e_lo = e_req(y_lo) / e_avail - 1.0f;
    y = e_lo != e_hi ? y_hi - e_hi * (y_hi - y_lo) / (e_hi - e_lo) : 0.5f * (y_hi + y_lo);
    for (int trial = 1; trial <= 100; ++trial) {
        const float er = e_req(y);
        if (std::fabs(er - e_avail) < 0.01f) {
            cp.has_vena = true;
            cp.depth_vena = y;
            cp.length_vena = l_vc;
            cp.depth_i = rise;
            return;
        }
        const float e = er / e_avail - 1.0f;
        if (e < 0.0f) {
            y_hi = y;
            e_hi = e;
        } else {
            y_lo = y;
            e_lo = e;
        }
        // Interpolation is used only within 50 percent of the target; farther off, the curve is
        // too far from a straight line and halving is steadier. Equal end errors also halve, since
        // they would divide by zero.
        y = (std::fabs(e) > 0.5f || e_hi == e_lo) ? 0.5f * (y_hi + y_lo) : y_hi - e_hi * (y_hi - y_lo) / (e_hi - e_lo);
    }
}

// Acts only when the inlet depth reaches the rise. Station k is element k - 1, counted from the
// outlet end: a full outlet fills stations 2 to 15, otherwise the first full station fills those
// upstream of it. If none is full, c stays as it was; if one is, control passes to the outlet and
// o.eg takes the outlet control energy.
void c_i_s_ck(const clvrt_i& g, clvrt_c& c, clvrt_o& o, c_flag& flags) {
    const float rise = g.rise_eff;
    if (c.depth_i < rise || is_check_lip) return;
    bool hit = false;
    if (c.depth_o >= rise) {
        c.is_full = true;
        for (int k = 2; k <= 15; ++k) c.depth_sta[k - 1] = rise;
        hit = true;
    } else {
        for (int k = 2; k <= 15; ++k) {
            if (c.depth_sta[k - 1] >= rise) {
                for (int j = k + 1; j <= 15; ++j) c.depth_sta[j - 1] = rise;
                hit = true;
                break;
            }
        }
    }
    if (!hit) return;
    // Under forced inlet control the depths just filled are kept, but the control and the energy
    // are not switched.
    if (g.control_mode == 1) {
        if (c.control_org == 1) flags.group.set_warn(92);
        return;
    }
    c.control_used = 2;
    flags.group.set_note(34);
    o.eg = c.eg_oc;
    c.is_switch_oc = true;
    c.is_force_oc = true;
}

// Computes the profile on cp and leaves its outlet depth there. With c.is_sup_check set, c keeps
// its subcritical result and cp.flow_type tells which regime holds the outlet; without it there is
// nothing to compare with, and c is replaced by the copy.
float c_frdwtr(cuv_c& x, const clvrt_i& g, clvrt_c& c, clvrt_c& cp, const clvrt_o& o, c_crit& cr, c_flag& flags) {
    c_critws(cp.q, g, cr, flags);
    cp.is_up_step = false;
    c_prop prop{};
    float distance = 0.0f;
    c_bckwtr(g, cp, o, cr, prop, distance, x.eg_ds, flags);
    const float rise = g.rise_eff;
    if (c.is_sup_check) {
        float y_sub = 0.0f;
        if (c.depth_o >= rise) {
            // A full outlet is under pressure, so its depth is rebuilt from the energy and may
            // exceed the rise. An energy of 110 ft, a full velocity head of 1.5 ft and an invert
            // at 100 ft give 8.5 ft, even in a 6 ft barrel.
            const float e_o = x.is_sub_read ? c.eg_o : x.eg_ds + c.loss_exit;
            y_sub = e_o - c_props(rise, c.q, g).vel_head - g.inv_ds_eff;
        } else {
            // Critical depth is the floor, otherwise a shallow c.depth_o would put two
            // supercritical depths against each other.
            y_sub = std::max(c.depth_o, cr.y_crit);
        }
        if (c_mx_chk(y_sub, cp.depth_o, g, c).is_sub) {
            cp.flow_type = 2;
            flags.group.set_note(26);
        } else {
            cp.flow_type = 3;
        }
    } else {
        c = cp;
    }
    return momentum(g, cp.q, cp.depth_o);
}

// Follows the jet from the barrel outlet into the downstream section by an energy balance. Where
// no supercritical solution is possible it returns the critical state; to_critical also writes
// that state to x, while the mixed-regime exit with note 28 leaves x alone.
c_section_state c_dp_s_o(cuv_c& x, const clvrt_i& g, const clvrt_c& cp, const c_ds_section& ds, c_flag& flags) {
    flags.group.note[27] = false;
    const c_prop po = c_props(cp.depth_o, cp.q, g);
    const float e_out = cp.depth_o + po.vel_head + g.inv_ds_eff;
    const float q = x.q_total;
    const c_section_state crit = ds.critical(q);
    // Counts the transition loss only when the flow must speed up to reach critical: outlet head 1
    // ft, critical head 3 ft and kx = 0.1 give 0.2 ft.
    const float loss_min = crit.vh > po.vel_head ? g.kx * std::fabs(po.vel_head - crit.vh) : 0.0f;
    auto to_critical = [&](int warn) {
        x.is_ds_crit = true;
        flags.super.set_warn(warn);
        x.ws_ds = crit.ws;
        x.eg_ds = crit.eg;
        return crit;
    };
    if (x.is_inlet_sub) return to_critical(82);
    // Critical flow has the least energy the section can carry this flow with, so a jet with less
    // than that has no depth to solve for and the search is skipped.
    if (crit.eg > e_out - loss_min) {
        if (x.is_supcrt) {
            flags.group.set_note(28);
            return crit;
        }
        return to_critical(63);
    }
    // Energy equation from the outlet to the section in the supercritical direction with the
    // transition loss kx |hv_out - hv|: residual f(z) = z + hv + loss - E_out, falling with z
    // below critical. Secant trials kept inside the bracket [shallow, critical].
    const float el = ds.el_min, yc = crit.ws - el;
    auto resid = [&](float z) {
        const c_section_state s = ds.at(z, q);
        return z + s.vh + g.kx * std::fabs(po.vel_head - s.vh) - e_out;
    };
    const float tol = g.el_tol > 0.0f ? g.el_tol : 0.01f;
    float lo = el + 0.01f, hi = crit.ws;  // f(lo) > 0 (too shallow), f(hi) <= 0
    // The first depth is the outlet depth held between 25 and 90 percent of critical. With yc = 4
    // ft, outlet depths of 0.5, 2 and 5 ft start at 1, 2 and 3.6 ft.
    float z = el + std::min(0.9f * yc, std::max(0.25f * yc, cp.depth_o));
    float z_prev = 0.0f, f_prev = 0.0f, z_best = crit.ws, f_best = undefined;
    for (int trial = 1; trial <= 20; ++trial) {
        const float f = resid(z);
        if (std::fabs(f) < f_best) {
            f_best = std::fabs(f);
            z_best = z;
        }
        if (std::fabs(f) < tol) return ds.at(z, q);
        if (f > 0.0f) lo = std::max(lo, z);
        else hi = std::min(hi, z);
        // The midpoint is the fallback; a secant step replaces it only if it falls strictly inside
        // the limits. The first trial has no earlier point to draw a secant from.
        float z_next = 0.5f * (lo + hi);
        if (trial > 1 && std::fabs(f - f_prev) > 1.0e-10f) {
            const float zs = z - f * (z - z_prev) / (f - f_prev);
            if (zs > lo && zs < hi) z_next = zs;
        }
        z_prev = z;
        f_prev = f;
        z = std::min(z_next, crit.ws);
    }
    // Without convergence the trial with the smallest residual is returned, not the last one.
    flags.super.set_warn(64);
    return ds.at(std::min(z_best, crit.ws), q);
}

// With is_given set, the outlet depth of c is taken as it stands and no profile is run. Otherwise
// c_frdwtr runs first and may already change cp.flow_type. The result is read from cp.flow_type: 3
// means that c was replaced by the copy, 2 that c kept its own profile.
void c_s_d_ck(bool is_given, cuv_c& x, const clvrt_i& g, clvrt_c& c, clvrt_c& cp, const clvrt_o& o, c_crit& cr,
              const c_ds_section& ds, c_flag& flags) {
    const float rise = g.rise_eff;
    const float m_sup = is_given ? momentum(g, c.q, c.depth_o) : c_frdwtr(x, g, c, cp, o, cr, flags);
    // A downstream specific force above the momentum of the jet pushes the jump back into the
    // barrel. If the outlet is full this is flow type 2, which c_i_sup picks up after the call.
    if (is_defined(x.sf_ds) && x.sf_ds > m_sup) {
        if (c.depth_o >= rise) {
            cp.flow_type = 2;
            if (is_check_lip) c = cp;
            if (!is_check_lip && !is_given) flags.group.set_note(26);
            return;
        }
        if (x.is_sc) {
            flags.group.set_note(25);
            cp.flow_type = 3;
            c = cp;
            return;
        }
    }
    if (!x.is_supcrt && c.depth_o < rise) {
        flags.group.set_note(25);
        cp.flow_type = 3;
        c = cp;
        if (is_defined(x.sf_ds) && m_sup > x.sf_ds) flags.group.set_warn(62);
        return;
    }
    // The state found here serves only the force comparison for warning 62; it is not stored in
    // ds, as c_sup does with its own.
    const c_section_state s = c_dp_s_o(x, g, cp, ds, flags);
    const float sf = ds.at(s.ws, cp.q).sf;
    flags.group.set_note(25);
    cp.flow_type = 3;
    c = cp;
    if (!x.is_supcrt && is_defined(x.sf_ds) && x.sf_ds <= sf) flags.group.set_warn(62);
}

// Overwrites the depths of c with supercritical ones from the inlet down to the jump. Energies and
// water surfaces at the stations are rebuilt on the copies cw and wo, so c and o keep their other
// values. Station 1, the outlet, is not replaced.
void c_h_jump(const cuv_c& x, const clvrt_i& g, clvrt_c& c, const clvrt_c& cp, const clvrt_o& o) {
    clvrt_o wo = o;
    clvrt_c cw = c;
    c_end_hp(x, g, cw, wo);
    c_put_ws(g, cw, wo, 0.0f, false);
    const float rise = g.rise_eff;
    const float hv_full = c_props(rise, c.q, g).vel_head;
    c.depth_sta[15] = cp.depth_sta[15];
    int n = 15;
    // Starts at the first station at least one vena length from the inlet. In a 300 ft barrel with
    // an 18 ft vena, a station at 285 ft lies 15 ft in and is skipped.
    if (cp.has_vena) {
        while (n > 2 && g.length - o.sta[n - 1] < cp.length_vena) --n;
    }
    for (int k = n; k >= 2; --k) {
        float y = c.depth_sta[k - 1];
        if (!is_defined(y)) break;
        // A full station gets its pressure head added before the comparison: depth 6, energy
        // 112.5, water surface 110 and velocity head 1 ft give 7.5 ft.
        if (y >= rise) y += wo.eg_sta[k - 1] - wo.ws_sta[k - 1] - hv_full;
        if (momentum(g, c.q, cp.depth_sta[k - 1]) > momentum(g, c.q, y)) {
            c.depth_sta[k - 1] = cp.depth_sta[k - 1];
        } else {
            // The first station where the jet no longer has the larger momentum is the jump;
            // stations nearer the outlet stay subcritical even if a later one would pass.
            break;
        }
    }
}

// Finds the inlet depth of the copy by matching each trial water surface with the one c_ws_cal
// returns for it. The depth is capped at critical. In a mixed profile it must then beat the stored
// subcritical depth in momentum: flow type 2 means that it does, 1 that it does not.
void c_dpth_i(cuv_c& x, const clvrt_i& g, clvrt_c& c, clvrt_c& cp, c_crit& cr, c_flag& flags) {
    const float inv = g.inv_us_eff, rise = g.rise_eff;
    c_critws(cp.q, g, cr, flags);
    const float yc = cr.y_crit;
    const bool mixed = x.is_supcrt;
    auto at_critical = [&](int warn) {
        cp.flow_type = 1;
        cp.depth_i = yc;
        if (mixed) flags.group.set_note(27);
        else flags.super.set_warn(warn);
    };
    bool stands = true;
    // Even critical depth with its entrance loss needs more than the upstream energy, so no
    // supercritical inlet depth can be solved for.
    if (yc + cr.vh_crit + g.inv_eff_max + g.ke * cr.vh_crit > x.eg_us) {
        at_critical(65);
    } else {
        cp.is_up_step = false;
        float z = inv + std::min(0.9f * yc, std::max(0.25f * yc, x.ws_us - inv));
        float z_prev = 0.0f, err_prev = 0.0f, best = undefined, err_best = undefined, r = 1.0f, ratio = 1.0f;
        bool conv = false;
        for (int trial = 1; trial <= 20 && !conv; ++trial) {
            const c_ws_values w = c_ws_cal(x, g, cp, z);
            const float err = w.ws - z;
            // A trial counts only if its water surface lies above the invert and its energy is
            // within the upstream energy; best therefore never holds an inadmissible depth.
            const bool ok = w.ws > inv && w.eg <= x.eg_us;
            if (ok && std::fabs(err) < err_best) {
                err_best = std::fabs(err);
                best = z;
            }
            if (ok && std::fabs(err) < 0.1f) {
                conv = true;
                break;
            }
            float z_next = 0.0f;
            if (trial == 1) {
                z_next = z + 0.7f * err;
            } else if (std::fabs(err - err_prev) <= 1.0e-10f) {
                z_next = 0.5f * (z + w.ws);
            } else {
                const float d = z_prev - inv;
                z_next = z - err * (z - z_prev) / (err - err_prev);
                // Keeps the secant step between 0.5 and 1.5 times the depth of the trial before
                // this one. Trials stay above the invert, so the lower limit cannot pass the upper
                // one, which std::clamp requires.
                z_next = std::clamp(z_next, inv + 0.5f * d, inv + 1.5f * d);
            }
            const float z_crit = inv + yc;
            if (z_next > z_crit) z_next = z_crit;
            // When the trial sits at critical and the next would too, the search steps below it by
            // 5 percent more each time; yc = 4 ft gives 3.8, then 3.6 ft.
            if (z == z_crit && z_next == z_crit && ratio >= 0.1f) {
                ratio -= 0.05f;
                z_next = ratio * yc + inv;
            }
            // The floor on the depth is 20 percent of critical for two trials and then shrinks by
            // 0.6 each time it is hit: for yc = 4 ft it is 0.8, then 0.48, then 0.288 ft.
            if (trial <= 2) {
                z_next = std::max(z_next, inv + 0.2f * yc);
            } else if (z_next < inv + 0.2f * r * yc) {
                r *= 0.6f;
                z_next = inv + 0.2f * r * yc;
            }
            z_next = std::max(z_next, inv + 0.01f);
            z_prev = z;
            err_prev = err;
            z = z_next;
        }
        if (!conv) {
            cp.flow_type = 1;
            if (mixed) flags.group.set_note(27);
            else flags.super.set_warn(66);
        }
        cp.depth_i = std::min((is_defined(best) ? best : inv + yc) - inv, yc);
        if (mixed) {
            float y_sub = c.depth_i;
            // A full inlet is compared by its pressure head, which can exceed the rise.
            if (c.depth_i >= rise && is_defined(c.eg_i)) y_sub = c.eg_i - c_props(rise, c.q, g).vel_head - inv;
            if (c_mx_chk(y_sub, cp.depth_i, g, c).is_sub) {
                cp.flow_type = 1;
                flags.group.set_note(27);
                stands = false;
            } else {
                cp.flow_type = 2;
            }
        }
    }
    // Reached with a full inlet depth and an upstream energy above the road. c_sup stops on
    // is_inlet_sub in a mixed profile; otherwise c_dp_s_o answers it with the critical state.
    if (stands && cp.depth_i >= rise && x.eg_us > x.el_weir_min && !x.is_skip_weir) {
        x.is_inlet_sub = true;
        flags.crossing.set_warn(68);
        c.depth_i = cp.depth_i = cp.depth_o = yc;
    }
}

// Tests whether a subcritical result in c really holds in the barrel. It works on cp and changes c
// once a regime is settled: type 3 takes over the copy, type 2 places a jump, and a full inlet
// goes to c_i_s_ck.
float c_i_sup(cuv_c& x, const clvrt_i& g, clvrt_c& c, clvrt_c& cp, clvrt_o& o, c_crit& cr, const c_ds_section& ds,
              c_flag& flags) {
    const float rise = g.rise_eff;
    const float hw = c.eg_ic - g.inv_us_eff;
    start_copy(c, cp);
    cp.is_sup_check = true;
    c.is_sup_check = true;
    if (!is_defined(c.depth_n) || c.depth_n < 0.001f) {
        c_norm_d(g, c, flags);
        cp.depth_n = c.depth_n;
    }
    c_critws(c.q, g, cr, flags);
    // Headwater of 1.5 rises or more means a submerged inlet: with a 6 ft rise, 9 ft is enough.
    // Supercritical flow then needs a vena contracta to start from; without one only the
    // full-inlet test remains.
    if (c.control_used == 1 && hw >= 1.5f * rise) {
        c.depth_i = std::min(c.depth_i, rise);
        cp.depth_i = c.depth_i;
        c_vena(g, cp, cr, flags);
        if (!cp.has_vena) {
            c_i_s_ck(g, c, o, flags);
            return hw;
        }
    }
    // Normal depth at or above critical means the slope cannot sustain supercritical flow, so only
    // a vena contracta keeps the check going.
    if ((!is_defined(c.depth_n) || c.depth_n >= cr.y_crit) && !cp.has_vena) {
        if (c.control_used == 1) c_i_s_ck(g, c, o, flags);
        return hw;
    }
    cp.is_sup_copy = true;
    c_frdwtr(x, g, c, cp, o, cr, flags);
    if (cp.flow_type == 3) {
        c_s_d_ck(false, x, g, c, cp, o, cr, ds, flags);
    } else if (cp.flow_type == 2) {
        x.eg_us = o.eg;
        c.depth_i = cp.depth_i;
        c_h_jump(x, g, c, cp, o);
    }
    // c_s_d_ck can turn type 3 into type 2, so the type is read again here instead of using an
    // else branch above.
    if (cp.flow_type > 2) return hw;
    if (c.depth_i >= rise) {
        // c_i_s_ck may set is_full itself. The earlier value shows whether the barrel has just
        // become full, in which case its losses and outlet control energy are computed again over
        // the full length.
        const bool was_full = c.is_full;
        c_i_s_ck(g, c, o, flags);
        if (c.is_full && !was_full) {
            c.is_part_full = false;
            c_prop p{};
            c_full(x, g.length, g, c, p);
            c.length_full = g.length;
            c.depth_i = rise;
            c.eg_oc = x.eg_ds + c.loss_exit + c.loss_fric + c.loss_entr;
            o.eg = c.eg_oc;
        }
    } else {
        c.flow_type = cp.flow_type;
        c.control_used = 1;
        o.eg = c.eg_ic;
    }
    return hw;
}

// In a mixed profile the subcritical result is read back first, so that start_copy and the
// momentum tests see its depths. An early return leaves ds.current as it is at that point.
void c_sup(cuv_c& x, const clvrt_i& g, clvrt_c& c, clvrt_c& cp, clvrt_o& o, c_crit& cr, c_ds_section& ds,
           c_flag& flags) {
    const bool mixed = x.is_supcrt;
    // read_sub is optional, and calling an empty std::function throws, hence the test before the
    // call.
    if (mixed && ds.read_sub && ds.read_sub(c, flags.group)) {
        x.is_sub_read = true;
        x.ws_ds = ds.current.ws;
        x.eg_ds = ds.current.eg;
    }
    start_copy(c, cp);
    cp.is_sup_copy = true;
    c.is_sup_set = cp.is_sup_set = true;
    c.is_sup_check = cp.is_sup_check = mixed;
    c_dpth_i(x, g, c, cp, cr, flags);
    if (mixed && x.is_inlet_sub) return;
    if (mixed && cp.flow_type < 2) return;
    c_frdwtr(x, g, c, cp, o, cr, flags);
    if (cp.flow_type == 2) {
        if (x.is_sub_read) {
            c.depth_i = cp.depth_i;
            c_h_jump(x, g, c, cp, o);
        } else if (mixed) {
            return;
        }
    }
    if (mixed && cp.flow_type < 3) return;
    const c_section_state s = c_dp_s_o(x, g, cp, ds, flags);
    ds.current = s;
    // Only a purely supercritical profile replaces c and the downstream values in x; a mixed one
    // hands its answer over through ds.current.
    if (!mixed) {
        c = cp;
        x.is_sup_ctl = true;
        x.eg_ds = s.eg;
        x.ws_ds = s.ws;
    }
}

void c_eg_end(clvrt_c& c, clvrt_o& o, const c_crit& cr, const c_flag& flags) {
    o.y_crit = cr.y_crit;
    o.is_crit = cr.is_done;
    c.pk_group = flags.group;
    c.pk_outlet = flags.outlet;
    c.pk_super = flags.super;
}

// A subcritical profile computes inlet and outlet control first and then checks for supercritical
// flow; a supercritical one goes straight to c_sup. Both store the flags through c_eg_end before
// returning, so that call must stay last among the computing steps.
float c_eg(const job_c& jc, float q_group, cuv_c& x, const clvrt_i& g, clvrt_c& c, clvrt_c& cp, clvrt_o& o, c_ds_section* ds,
           c_flag& flags) {
    c_eg_banner(jc, "C_EG", "CULVERT ENERGY FOR THE PROFILE");
    c_crit cr{};
    if (x.is_subcrt) {
        c_eg_in_out(jc, q_group, x, g, c, o, cr, flags);
        if (!x.is_sup_chk && !x.is_weir_gate) x.is_sup_chk = true;
        // The equality tests are exact: they hold when a depth carries the critical value itself,
        // not one close to it.
        if (c.control_used == 1 || c.depth_i == cr.y_crit || c.depth_o == cr.y_crit) {
            if (x.is_sup_chk && ds != nullptr) c_i_sup(x, g, c, cp, o, cr, *ds, flags);
            else x.is_sup_skip = true;
        }
        c_eg_end(c, o, cr, flags);
        c_eg_exit(jc, "C_EG");
        return o.eg;
    }
    c_eg_beg(q_group, x, g, c, o, cr, flags);
    // Without ds the supercritical route is skipped, and this copy keeps cp from holding an
    // earlier group's values.
    cp = c;
    if (ds != nullptr) c_sup(x, g, c, cp, o, cr, *ds, flags);
    o.eg = x.eg_us;
    c_eg_end(c, o, cr, flags);
    c_eg_exit(jc, "C_EG");
    return x.eg_us;
}

}  // namespace wep
