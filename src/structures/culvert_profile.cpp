// Direct-step profile through a barrel.
#include "structures/culvert_profile.h"

#include <algorithm>
#include <cmath>

#include "structures/culvert_depths.h"
#include "structures/culvert_shapes.h"

namespace wep {

// Manning's equation in ft units, solved for the slope. With mann 0.012, velocity 10 and a
// hydraulic radius of 1 it gives 0.0144 / 2.208 = 0.0065.
float c_fric_slope(const clvrt_i& g, float q, float y) {
    c_prop p{};
    c_hydpar(y, q, g, p);
    const float nv = p.mann * p.velocity;
    return nv * nv / (2.207955f * std::pow(p.hyd_radius, 4.0f / 3.0f));
}

namespace {

// The direct step: remembers the energy and friction slope of the previous depth.
struct direct_step {
    const clvrt_i& g;
    const clvrt_c& c;
    float e_prev = 0.0f, sf_prev = 0.0f;
    // Returns the distance over which the depth changes from that of the previous call to y, so
    // the calls must follow the profile in order. The first call only primes the stored energy and
    // slope, and its result is meaningless. Stepping upstream, an energy falling from 5.00 to 4.94
    // with a barrel slope of 0.010 and a mean friction slope of 0.004 gives 0.06 / 0.006 = 10 ft.
    float operator()(float y) {
        c_prop p{};
        c_hydpar(y, c.q, g, p);
        float sf = c_fric_slope(g, c.q, y);
        const float e = y + p.vel_head;
        const float den = c.slope - (sf + sf_prev) / 2.0f;
        float len = den != 0.0f ? (e_prev - e) / den : 0.0f;
        if (!c.is_up_step) len = -len;
        // An undefined friction slope must not stay in sf_prev, where it would spoil the next step
        // as well. The zero length ends the profile in the caller.
        if (std::isnan(sf)) {
            len = 0.0f;
            sf = 0.0f;
        }
        e_prev = e;
        sf_prev = sf;
        return len;
    }
};

// Records the depths of the stations passed by the profile. Distances are measured from
// the starting end; the stations are visited from that end (2..15 upstream, 15..2
// downstream), the end stations 1 and 16 are set by the profile itself.
struct station_recorder {
    const clvrt_i& g;
    clvrt_c& c;
    const clvrt_o& o;
    int next = 0;           // position in the visiting order of the next station (0..13)
    float s_prev = 0.0f, y_prev = 0.0f;  // previous recorded point

    int station(int pos) const { return c.is_up_step ? pos + 2 : 15 - pos; }
    // The sta values run from the outlet, so a downstream profile measures from the other end.
    float dist(int k) const { return c.is_up_step ? o.sta[k - 1] : g.length - o.sta[k - 1]; }
    void reset(float s0, float y0) {
        next = 0;
        s_prev = s0;
        y_prev = y0;
    }
    // Serves the waiting stations up to distance s and leaves those beyond it for a later call.
    // From depth 3.0 at 10 ft to 2.8 at 20 ft, a station at 15 ft gets 2.9. Without interpolation
    // they all get y.
    void record(float s, float y, bool interpolate) {
        while (next < 14) {
            const int k = station(next);
            const float sk = dist(k);
            if (sk > s) break;
            float yk = y;
            if (interpolate && s > s_prev) yk = y_prev + (y - y_prev) * (sk - s_prev) / (s - s_prev);
            c.depth_sta[k - 1] = std::min(yk, g.rise_eff);
            ++next;
        }
        s_prev = s;
        y_prev = y;
    }
    void fill(float y) {
        for (; next < 14; ++next) c.depth_sta[station(next) - 1] = y;
    }
};

}  // namespace

// With is_up_step the profile starts from depth_o and yields depth_i; otherwise it runs from
// depth_i, or the vena depth, to depth_o. A part-full barrel stepped upstream needs length_full
// set beforehand. In both directions prop and the entrance loss belong to the inlet depth.
void c_bckwtr(const clvrt_i& g, clvrt_c& c, const clvrt_o& o, c_crit& cr, c_prop& prop, float& distance, float eg_ds,
              c_flag& flags) {
    const float rise = g.rise_eff;
    // Still water stands level with the downstream energy. This return leaves distance as the
    // caller set it.
    if (c.q == 0.0f) {
        c.depth_i = std::min(rise, eg_ds - g.inv_ds_eff);
        c.depth_sta.fill(c.depth_i);
        c.loss_entr = 0.0f;
        prop.vel_head = 0.0f;
        return;
    }
    const bool up = c.is_up_step;
    flag_set& fs = up ? flags.outlet : flags.super;
    station_recorder rec{g, c, o};
    direct_step step{g, c};

    // Start of the profile.
    distance = 0.0f;
    float first_inc = 0.0f;
    bool reverse = false;
    int sign = 0;
    c_critws(c.q, g, cr, flags);
    c_norm_d(g, c, flags);
    const float y_crit = cr.y_crit, y_n = c.depth_n;
    float y0 = 0.0f;
    bool done = false;
    // The depth moves towards normal depth. The exception is a depth above depth_qmax whose
    // friction slope exceeds the barrel's: there it rises away from normal depth towards the
    // crown, and reverse switches off the normal-depth stop that would otherwise end it at once.
    auto choose_sign = [&](float y) {
        if (y > y_n) {
            sign = -1;
            if (y > c.depth_qmax && c_fric_slope(g, c.q, y) > c.slope) {
                sign = 1;
                reverse = true;
            }
        } else if (y_n > y) {
            sign = 1;
        }
    };
    if (up) {
        y0 = c.depth_o;
        c.depth_sta[0] = y0;
        rec.reset(0.0f, y0);
        // The profile begins where the full length ends, and its first step drops from the crown
        // straight to depth_qmax.
        if (c.is_part_full) {
            first_inc = rise - c.depth_qmax;
            sign = -1;
            distance = c.length_full;
            rec.record(distance, rise, false);
        } else if (y_crit >= y0 && y_crit >= y_n) {
            done = true;
            c.depth_i = y_crit;
            rec.fill(y_crit);
            fs.set_note(14);
        } else if (std::fabs(y0 - y_n) < g.el_tol && y_n < rise) {
            done = true;
            c.depth_i = y_n;
            rec.fill(y_n);
            fs.set_note(15);
        } else {
            choose_sign(y0);
        }
    } else {
        c.depth_sta[15] = c.depth_i;
        rec.reset(0.0f, c.depth_i);
        y0 = c.depth_i;
        if (c.has_vena) {
            y0 = c.depth_vena;
            if (c.length_vena >= g.length) {
                c.depth_o = c.depth_vena;
                rec.fill(y_crit);
                c.depth_sta[0] = y_crit;
                prop = {};
                c_hydpar(c.depth_i, c.q, g, prop);
                c.loss_entr = g.ke * prop.vel_head;
                return;
            }
            distance = c.length_vena;
            rec.record(distance, y0, true);
        }
        // Starting at or above critical depth with normal depth also there, no supercritical
        // profile can be stepped, so the outlet is set to critical.
        if (!done && y0 >= y_crit && y_n >= y_crit) {
            done = true;
            c.depth_o = y_crit;
            rec.fill(y_crit);
            fs.set_warn(67);
        } else if (!done && std::fabs(y0 - y_n) < g.el_tol) {
            done = true;
            c.depth_o = y_n;
            rec.fill(y_n);
            fs.set_note(22);
        } else if (!done) {
            choose_sign(y0);
        }
    }
    // A rise of 10 ft with 6 ft between the inverts gives steps of 0.04 ft; 0.02 ft is the least.
    const float delta = std::max((std::fabs(g.inv_us_eff - g.inv_ds_eff) + rise) / 400.0f, 0.02f);
    const float inc = static_cast<float>(sign) * delta;
    first_inc = static_cast<float>(sign) * std::max(first_inc, delta);

    // The profile.
    float y_end = up ? c.depth_i : c.depth_o;
    if (!done) {
        bool part_first = c.is_part_full && up;
        int steps = 0;
        float y = part_first ? rise : y0;
        step(y);
        while (true) {
            // A depth creeping towards its limit could step on without reaching the far end. The
            // fallback going upstream is normal depth unless it is undefined or below critical;
            // going downstream it is the lower of the two.
            if (++steps > 500) {
                if (up) {
                    if (is_defined(y_n) && y_n >= y_crit) {
                        y_end = y_n;
                        fs.set_warn(26);
                    } else {
                        y_end = y_crit;
                        fs.set_warn(27);
                    }
                } else if (y_crit >= y_n) {
                    y_end = y_n;
                    fs.set_warn(61);
                } else {
                    y_end = y_crit;
                    fs.set_warn(59);
                }
                rec.fill(y_end);
                break;
            }
            const float y_prev = y;
            y += part_first ? first_inc : inc;
            part_first = false;
            // This step is not added to distance, which stays at the last part-full point;
            // length_full below is measured from there.
            if (y >= rise) {
                c.is_went_full = true;
                c.is_part_full = true;
                rec.fill(y);
                y_end = rise;
                break;
            }
            const bool falling = sign < 0, rising = sign > 0;
            // Tested before normal depth, so a step that passes both limits ends at critical.
            if ((up && falling && y <= y_crit) || (!up && rising && y >= y_crit)) {
                y_end = y_crit;
                rec.fill(y_crit);
                fs.set_note(up ? 11 : 21);
                break;
            }
            if ((falling && y <= y_n) || (rising && y >= y_n && !reverse)) {
                y_end = y_n;
                rec.fill(y_n);
                fs.set_note(up ? 13 : 20);
                break;
            }
            const float len = step(y);
            // A step without forward progress discards the whole profile: all stations, including
            // those already recorded, go to critical depth.
            if (len <= 0.0f) {
                y_end = y_crit;
                c.depth_sta.fill(y_crit);
                fs.set_warn(up ? 58 : 60);
                break;
            }
            distance += len;
            rec.record(distance, y, true);
            if (distance >= g.length) {
                // distance already includes len here. For a 100 ft barrel, a 10 ft step ending at
                // 104 had 6 ft left, so the end depth lies 0.6 of the way from y_prev to y.
                y_end = y_prev + (y - y_prev) * (g.length + len - distance) / len;
                break;
            }
        }
    }
    if (up) {
        c.depth_i = y_end;
        c.depth_sta[15] = y_end;
    } else {
        c.depth_o = y_end;
        c.depth_sta[0] = y_end;
    }
    prop = {};
    c_hydpar(c.depth_i, c.q, g, prop);
    c.loss_entr = g.ke * prop.vel_head;
    // A barrel of 100 ft that reached its crown after 70 ft is full over the other 30.
    if (c.is_went_full) c.length_full = g.length - distance;
}

}  // namespace wep
