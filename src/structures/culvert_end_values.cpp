// End values of a culvert group.
#include "structures/culvert_end_values.h"

#include <algorithm>

#include "structures/culvert_shapes.h"

namespace wep {

void c_end_hp(const cuv_c& x, const clvrt_i& g, clvrt_c& c, clvrt_o& o) {
    const float rise = g.rise_eff;
    o.q_group = static_cast<float>(g.num_barrel_c) * c.q;
    o.q = c.q;
    // Inlet.
    const c_prop pi = c_props(c.depth_i, c.q, g);
    o.vel_in = pi.velocity;
    o.area_in = pi.area;
    o.n_in = pi.mann;
    o.ws_in = g.inv_us_eff + c.depth_i;
    if (c.depth_i < rise) {
        o.eg_in = o.ws_in + pi.vel_head;
        o.loss_entr = o.eg - o.eg_in;
    } else {
        c.loss_entr = g.ke * pi.vel_head;
        o.loss_entr = c.loss_entr;
        o.eg_in = std::max(x.eg_us - c.loss_entr, o.ws_in + pi.vel_head);
    }
    // Outlet.
    const c_prop po = c_props(c.depth_o, c.q, g);
    o.vel_out = po.velocity;
    o.area_out = po.area;
    o.n_out = po.mann;
    o.ws_out_b = g.inv_ds_eff + c.depth_o;
    if (c.depth_o < rise || x.ws_ds < g.inv_ds_eff + rise || x.is_ds_crit) {
        o.eg_out_b = std::min(std::max(o.ws_out_b + po.vel_head, x.eg_ds), o.eg_in);
        o.loss_exit = o.eg_out_b - x.eg_ds;
    } else {
        float loss = po.vel_head > x.vh_ds ? g.kx * (po.vel_head - x.vh_ds) : 0.0f;
        const float e_out = g.inv_ds_eff + po.spec_energy;
        if (e_out - loss > x.eg_ds) loss = e_out - x.eg_ds;
        c.loss_exit = loss;
        o.loss_exit = loss;
        o.eg_out_b = std::min(std::max(x.eg_ds + loss, x.eg_ds), o.eg_in);
    }
    if (!x.is_subcrt) {
        o.eg = x.eg_us;
        o.eg_ic = o.eg_oc = undefined;
    }
    o.loss_entr = std::max(o.loss_entr, 0.0f);
    o.loss_exit = std::max(o.loss_exit, 0.0f);
    o.loss_fric = o.eg_in - o.eg_out_b;
}

float c_put_ws(const clvrt_i& g, const clvrt_c& c, clvrt_o& o, float limit, bool is_limit) {
    const float rise = g.rise_eff, len = g.length;
    auto invert = [&](float s) { return g.inv_ds_eff + (len > 0.0f ? s / len : 0.0f) * (g.inv_us_eff - g.inv_ds_eff); };
    const float e_o = o.eg_out_b;
    float e_i = o.eg_in;
    if (is_limit) e_i = std::max(std::max(std::min(e_i, limit), e_o), g.inv_us_eff + c.depth_i);
    const c_prop full = c_props(rise, c.q, g);
    float e_f = e_i, e_c = e_i;
    if (c.is_part_full) {
        const float s = c.is_went_full ? len - c.length_full : c.length_full;
        e_f = invert(s) + rise + full.vel_head;
    } else if (rise <= c.depth_i && c.has_vena) {
        const float s = len - c.length_vena;
        e_c = invert(s) + c.depth_vena + c_props(c.depth_vena, c.q, g).vel_head;
    }
    float volume = 0.0f;
    if (c.is_full) {
        for (int k = 0; k < c_stations; ++k) {
            const float s = o.sta[k];
            o.ws_sta[k] = invert(s) + rise;
            o.eg_sta[k] = len > 0.0f ? e_o + (e_i - e_o) * s / len : e_o;
        }
        return full.area * len;
    }
    float a_prev = 0.0f;
    for (int k = 0; k < c_stations; ++k) {
        const float s = o.sta[k];
        const float y = c.depth_sta[k];
        float a = 0.0f;
        if (c.has_vena && s >= len - c.length_vena && c.length_vena > 0.0f) {
            o.eg_sta[k] = e_c + (e_f - e_c) * (s - (len - c.length_vena)) / c.length_vena;
            o.ws_sta[k] = invert(s) + y;
            a = c_props(y, c.q, g).area;
        } else if (!(y < 3.0e38f) || y >= rise) {
            o.ws_sta[k] = invert(s) + rise;
            const float lf = c.length_full < 3.0e38f ? c.length_full : len;
            if (c.is_went_full) {
                const float s0 = len - lf;
                o.eg_sta[k] = len > s0 ? e_f + (e_i - e_f) * (s - s0) / (len - s0) : e_i;
            } else {
                o.eg_sta[k] = lf > 0.0f ? e_o + (e_f - e_o) * s / lf : e_o;
            }
            a = full.area;
        } else {
            const c_prop p = c_props(y, c.q, g);
            o.ws_sta[k] = invert(s) + y;
            o.eg_sta[k] = o.ws_sta[k] + p.vel_head;
            a = p.area;
        }
        if (k >= 1) volume += 0.5f * (a + a_prev) * (s - o.sta[k - 1]);
        a_prev = a;
    }
    return volume;
}

}  // namespace wep
