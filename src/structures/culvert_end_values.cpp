// End values of a culvert group.
#include "structures/culvert_end_values.h"

#include <algorithm>
#include <cmath>

#include "structures/culvert_shapes.h"

namespace wep {

// Turns the computation records of a culvert crossing into its output words. c_end settles the
// crossing's own words for culvert flow, no flow or road weir alone, then goes through the groups.
// A group with a defined energy passes through c_end_hp, c_put_ws and group_words in that order,
// since the later steps read what the earlier ones left in clvrt_o. A reversed crossing is worked
// with its two ends exchanged, and c_end_reverse mirrors the words only once the groups are
// finished.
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
    // With a free surface at the inlet the energy comes from the depth and the entrance loss is
    // the remainder: o.eg 105.0, surface 103.2 and velocity head 1.1 give 104.3 and a loss of 0.7.
    // A submerged inlet goes the other way, from the loss coefficient to the energy.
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
    // Without a submerged, full outlet the exit loss is whatever lies between the two energies.
    // The outlet energy is held at or above the downstream energy first and at or below the inlet
    // energy last, so the inlet bound wins when they conflict.
    if (c.depth_o < rise || x.ws_ds < g.inv_ds_eff + rise || x.is_ds_crit) {
        o.eg_out_b = std::min(std::max(o.ws_out_b + po.vel_head, x.eg_ds), o.eg_in);
        o.loss_exit = o.eg_out_b - x.eg_ds;
    } else {
        float loss = po.vel_head > x.vh_ds ? g.kx * (po.vel_head - x.vh_ds) : 0.0f;
        const float e_out = g.inv_ds_eff + po.spec_energy;
        // The loss is raised when it would leave energy unaccounted for: e_out 102.0 less a loss
        // of 0.5 is 101.5, above a downstream energy of 101.0, so the loss becomes 1.0.
        if (e_out - loss > x.eg_ds) loss = e_out - x.eg_ds;
        c.loss_exit = loss;
        o.loss_exit = loss;
        o.eg_out_b = std::min(std::max(x.eg_ds + loss, x.eg_ds), o.eg_in);
    }
    if (!x.is_subcrt) {
        o.eg = x.eg_us;
        o.eg_ic = o.eg_oc = undefined;
    }
    // The inlet cap on eg_out_b can put it below the downstream energy, which would show as a
    // negative exit loss. Only the losses are cut at zero here, the energies stay.
    o.loss_entr = std::max(o.loss_entr, 0.0f);
    o.loss_exit = std::max(o.loss_exit, 0.0f);
    // Not negative, because both outlet branches cap eg_out_b at eg_in.
    o.loss_fric = o.eg_in - o.eg_out_b;
}

// Stations count from the outlet (s = 0) up to the inlet (s = length). Needs eg_in and eg_out_b
// from c_end_hp, and works on a local copy of the inlet energy, so o.eg_in keeps its value.
float c_put_ws(const clvrt_i& g, const clvrt_c& c, clvrt_o& o, float limit, bool is_limit) {
    const float rise = g.rise_eff, len = g.length;
    // Straight line between the inverts: 100 downstream, 101 upstream and length 150 give 100.2 at
    // s = 30. A barrel of zero length takes the downstream invert.
    auto invert = [&](float s) { return g.inv_ds_eff + (len > 0.0f ? s / len : 0.0f) * (g.inv_us_eff - g.inv_ds_eff); };
    const float e_o = o.eg_out_b;
    float e_i = o.eg_in;
    // The limit is applied first and the two lower bounds after it, so the inlet energy never
    // falls below the outlet energy or the inlet water surface, even when the limit does.
    if (is_limit) e_i = std::max(std::max(std::min(e_i, limit), e_o), g.inv_us_eff + c.depth_i);
    const c_prop full = c_props(rise, c.q, g);
    float e_f = e_i, e_c = e_i;
    if (c.is_part_full) {
        // Place where full flow meets free-surface flow. The full stretch lies at the inlet end
        // when is_went_full, else at the outlet end: with length 150 and length_full 60 the change
        // is at s = 90 or s = 60.
        const float s = c.is_went_full ? len - c.length_full : c.length_full;
        e_f = invert(s) + rise + full.vel_head;
    } else if (rise <= c.depth_i && c.has_vena) {
        const float s = len - c.length_vena;
        e_c = invert(s) + c.depth_vena + c_props(c.depth_vena, c.q, g).vel_head;
    }
    float volume = 0.0f;
    // A full barrel needs no depths: the surface is put at the crown and the energy runs straight
    // from outlet to inlet.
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
            // Energy goes from e_c at the start of this stretch to e_f at the inlet. The test for
            // a positive length_vena guards the division.
            o.eg_sta[k] = e_c + (e_f - e_c) * (s - (len - c.length_vena)) / c.length_vena;
            o.ws_sta[k] = invert(s) + y;
            a = c_props(y, c.q, g).area;
        } else if (!(y < 3.0e38f) || y >= rise) {
            o.ws_sta[k] = invert(s) + rise;
            // The negated comparison above also sends an undefined depth here, so such a station
            // counts as full. An undefined length_full is then read as the whole barrel.
            const float lf = c.length_full < 3.0e38f ? c.length_full : len;
            if (c.is_went_full) {
                const float s0 = len - lf;
                o.eg_sta[k] = len > s0 ? e_f + (e_i - e_f) * (s - s0) / (len - s0) : e_i;
            } else {
                // Full stretch at the outlet end: e_o 100, e_f 103 and lf 60 give 101 at s = 20.
                // The other case runs from e_f up to e_i at the inlet.
                o.eg_sta[k] = lf > 0.0f ? e_o + (e_f - e_o) * s / lf : e_o;
            }
            a = full.area;
        } else {
            const c_prop p = c_props(y, c.q, g);
            o.ws_sta[k] = invert(s) + y;
            o.eg_sta[k] = o.ws_sta[k] + p.vel_head;
            a = p.area;
        }
        // Trapezoid between neighbouring stations: areas of 20 and 24 over 10 ft add 220 ft3.
        if (k >= 1) volume += 0.5f * (a + a_prev) * (s - o.sta[k - 1]);
        a_prev = a;
    }
    return volume;
}

}  // namespace wep

// ---- End of a crossing computation ----

#include "hydraulics/steady_records.h"
#include "state/pump_storage.h"

namespace wep {

namespace {

// Fills eight consecutive integer words, so a start at 26 takes 26 to 33 and a start at 83 takes
// 83 to 90. Other words must stay out of these ranges.
void pack_flags(const flag_set& f, auto& rec, int first) {
    const std::array<int32_t, 8> w = flag_words(f);
    for (int k = 0; k < 8; ++k) rec.set_i4(first + k, w[static_cast<std::size_t>(k)]);
}

// Leaves the geometry, station and flag words alone, because c_end writes those for groups without
// a result too. Word 96 is false here and true in group_words.
void group_undefined(clvrt_o_rec& r) {
    for (int k : {1, 2, 3, 4}) r.set_r4(k, undefined);
    for (int k = 7; k <= 19; ++k) r.set_r4(k, undefined);
    for (int k = 19; k <= 22; ++k) r.set_r4(k, undefined);
    r.set_r4(23, undefined);
    for (int k = 47; k <= 78; ++k) r.set_r4(k, undefined);
    for (int k : {92, 93, 94, 96}) r.set_l4(k, false);
}

// The word numbers are tied to c_end_reverse, which exchanges inlet and outlet words by number. A
// word moved here has to move there as well.
void group_words(const clvrt_i& g, const clvrt_c& c, const clvrt_o& o, clvrt_o_rec& r) {
    const float vals[] = {o.q_group, o.q, o.eg};
    for (int k = 1; k <= 3; ++k) r.set_r4(k, vals[k - 1]);
    r.set_r4(7, c.slope);
    r.set_r4(8, o.eg_ic);
    r.set_r4(9, o.eg_oc);
    r.set_r4(10, o.eg_in);
    r.set_r4(11, o.eg_out_b);
    r.set_r4(12, o.ws_out_b);
    r.set_r4(13, o.ws_in);
    r.set_r4(14, c.depth_n);
    r.set_r4(15, o.vel_out);
    r.set_r4(16, o.vel_in);
    r.set_r4(17, o.area_out);
    r.set_r4(18, o.area_in);
    r.set_r4(19, o.loss_fric);
    r.set_r4(20, o.loss_entr);
    r.set_r4(21, o.loss_exit);
    r.set_r4(22, c.is_full ? g.length : c.length_full);
    r.set_r4(23, o.y_crit);
    for (int k = 0; k < c_stations; ++k) {
        r.set_r4(47 + k, o.ws_sta[static_cast<std::size_t>(k)]);
        r.set_r4(63 + k, o.eg_sta[static_cast<std::size_t>(k)]);
    }
    r.set_r4(79, o.n_in);
    r.set_r4(80, o.n_out);
    r.set_l4(91, o.is_crit);
    r.set_l4(92, c.is_full);
    r.set_l4(96, true);
}

}  // namespace

void put_slot(int32_t n_sa, int32_t slot, float q, float ws) {
    using mod_data::store_a;
    if (!store_a.allocated() || n_sa < store_a.lbound() || n_sa > store_a.ubound()) return;
    store& s = store_a(n_sa);
    // Flow and water surface are checked separately, so one is still stored when the other has no
    // such slot.
    if (s.con_q_a.allocated() && slot >= s.con_q_a.lbound() && slot <= s.con_q_a.ubound()) s.con_q_a(slot) = q;
    if (s.con_w_a.allocated() && slot >= s.con_w_a.lbound() && slot <= s.con_w_a.ubound()) s.con_w_a(slot) = ws;
}

// Works in place on finished words; a second call would undo the first.
void c_end_reverse(c_out_words& out, int n_groups) {
    auto neg = [](auto& r, int k) {
        // Values from 1.0e38 up keep their sign, so an undefined word is still recognised as
        // undefined.
        if (r.r4(k) < 1.0e38f) r.set_r4(k, -r.r4(k));
    };
    auto swap = [](auto& r, int a, int b) {
        // Exchanges raw words, which lets the same helper serve real and logical words without
        // conversion.
        const uint32_t t = r.raw(a);
        r.w[static_cast<std::size_t>(a - 1)] = r.raw(b);
        r.w[static_cast<std::size_t>(b - 1)] = t;
    };
    neg(out.cuv, 1);
    neg(out.cuv, 2);
    swap(out.cuv, 6, 7);
    swap(out.cuv, 8, 9);
    for (int i = 0; i < std::clamp(n_groups, 0, 10); ++i) {
        clvrt_o_rec& r = out.clvrt[static_cast<std::size_t>(i)];
        for (int k : {1, 2, 15, 16}) neg(r, k);
        for (auto [a, b] : {std::pair{10, 11}, {13, 12}, {16, 15}, {18, 17}, {29, 30}, {93, 94}}) swap(r, a, b);
        // Eight exchanges reverse a block of 16: 31 with 46, down to 38 with 39. The station
        // distances are reversed along with the surfaces and energies, so the three blocks stay
        // matched.
        for (int first : {31, 47, 63})
            for (int k = 0; k < 8; ++k) swap(r, first + k, first + 15 - k);
    }
}

void c_end(const cuv_i& ci, cuv_c& x, c_groups& gr, const std::array<clvrt_i, 10>& entry, const weir_flow_o& wo,
           float el_weir_max, c_out_words& out, c_flag& flags) {
    cuv_o_rec& co = out.cuv;
    out.weir = weir_o_words(wo);
    float volume = 0.0f;
    // The weir's words change sign here because c_end_reverse does not touch them.
    if (x.is_reverse)
        for (int k = 1; k <= 4; ++k)
            if (out.weir.r4(k) < 1.0e38f) out.weir.set_r4(k, -out.weir.r4(k));
    const bool is_sub = x.is_subcrt;
    const int n = std::clamp(gr.n, 0, 10);
    // Reduced output of a mixed-regime pass: the subcritical results stand.
    if (x.is_sub_read && gr.cs[0].flow_type == 1) {
        co.set_i4(25, 1);
        co.set_r4(6, x.eg_us);
        co.set_r4(8, x.ws_us);
        // Words 9 and 7 are not refreshed in this branch, so the differences are taken against the
        // downstream values already standing in the record.
        co.set_r4(10, std::fabs(x.ws_us - co.r4(9)));
        co.set_r4(11, std::fabs(x.eg_us - co.r4(7)));
        pack_flags(flags.crossing, co, 26);
        flag_set tmp = flags.group;
        f_add(flags.super, tmp);
        pack_flags(tmp, out.clvrt[0], 83);
    } else {
        co.set_r4(5, ci.el_weir_min);
        for (int k = 0; k < 3; ++k) co.set_r4(12 + k, ci.deck_len(3 - k));
        co.set_i4(23, gr.n);
        co.set_r4(20, ci.cuv_r4);
        co.set_r4(21, ci.cuv_r5);
        co.set_l4(36, x.is_weir_only);
        co.set_l4(37, x.is_no_flow);
        if (x.is_warn_91) flags.crossing.set_warn(91);
        // Copies the levels as they are at the call, so a branch that changes them has to do so
        // first.
        auto known_values = [&] {
            co.set_r4(3, x.eg_us_calc);
            co.set_r4(6, x.eg_us);
            co.set_r4(7, x.eg_ds);
            co.set_r4(8, x.ws_us);
            co.set_r4(9, x.ws_ds);
        };
        bool skip_rest = false;
        if (!x.is_no_flow && !x.is_weir_only) {
            co.set_r4(1, x.q_total);
            co.set_r4(2, x.q_culv);
            co.set_r4(11, x.eg_diff);
            co.set_l4(34, x.is_weir_gate);
            co.set_l4(35, x.is_sup_ctl);
            // The pass decides which energy is the answer: a subcritical one takes over the
            // calculated upstream energy, any other reports the upstream energy it started from.
            if (is_sub) {
                x.eg_us = x.eg_us_calc;
            } else {
                x.eg_us_calc = x.eg_us;
                co.set_r4(4, x.eg_us);
            }
            known_values();
            if (!x.is_weir_gate)
                for (int k = 1; k <= 4; ++k) out.weir.set_r4(k, undefined);
        } else if (x.is_no_flow && !x.is_weir_only) {
            for (int k : {1, 2, 11, 4}) co.set_r4(k, undefined);
            co.set_l4(34, false);
            co.set_l4(35, true);
            for (int k = 1; k <= 4; ++k) out.weir.set_r4(k, undefined);
            if (!x.is_sc) x.eg_us_calc = x.eg_us = x.eg_ds = x.ws_us = x.ws_ds = undefined;
            known_values();
            if (!x.is_sc)
                for (int k = 15; k <= 19; ++k) co.set_r4(k, undefined);
            flags.group.set_note(44);
            // Leaves the group words and packed flags as they stand when subcritical results were
            // read and the first group has no supercritical result set.
            skip_rest = x.is_sub_read && !gr.cs[0].is_sup_set;
        } else {
            co.set_r4(1, wo.q);
            co.set_r4(2, undefined);
            co.set_r4(4, undefined);
            co.set_r4(11, x.eg_diff);
            co.set_l4(34, true);
            co.set_l4(35, x.is_sup_ctl);
            known_values();
            if (!x.is_weir_all) flags.group.set_note(52);
        }
        if (x.is_sc) {
            const float q_t = co.r4(1);
            // Without flow word 1 is undefined; the slots then get zero flow and an undefined
            // surface instead of the marker as a flow. A flow of 120 is handed over as -120
            // upstream and 120 downstream.
            const bool ok = q_t <= 1.0e38f;
            const float q = ok ? q_t : 0.0f;
            put_slot(ci.sc.node_us, ci.sc.ncon_us, -q, ok ? x.ws_ds : undefined);
            put_slot(ci.sc.node_ds, ci.sc.ncon_ds, q, ok ? x.ws_us : undefined);
        }
        if (!skip_rest) {
            int i_max = 0, n_result = 0;
            // Starts below any real elevation so the first result is taken. On a tie the earlier
            // group stays, and i_max counts from 1, with 0 for no result.
            float ws_max = -undefined;
            bool ds_check = false;
            const bool no_culvert = x.is_no_flow || x.is_weir_only;
            for (int i = 0; i < n; ++i) {
                const std::size_t u = static_cast<std::size_t>(i);
                const clvrt_i& g = gr.g[u];
                clvrt_c& c = gr.c[u];
                clvrt_o& o = gr.o[u];
                clvrt_o_rec& r = out.clvrt[u];
                r.set_i4(82, g.num_barrel_c);
                r.set_r4(24, g.rise_eff);
                r.set_r4(25, g.length);
                r.set_r4(26, g.clv_r11);
                r.set_r4(29, g.inv_us_eff);
                r.set_r4(30, g.inv_ds_eff);
                r.set_r4(81, g.is_filled && g.depth_fill != 0.0f ? g.depth_fill : undefined);
                r.set_text(97, g.name, 12);
                for (int k = 0; k < c_stations; ++k) r.set_r4(31 + k, o.sta[static_cast<std::size_t>(k)]);
                if (no_culvert) {
                    // Sends the group to the branch without a result below, whatever energy an
                    // earlier computation left.
                    o.eg = undefined;
                    if (n > 1 && !is_sub) {
                        flags.group = flags.outlet = flags.super = {};
                        flags.group.set_warn(23);
                        pack_flags(flags.group, r, 83);
                    }
                }
                if (is_defined(o.eg) && !no_culvert) {
                    // The flag record is shared by the groups, so each group's own kept flags are
                    // loaded before they are packed.
                    flags.group = c.pk_group;
                    flags.outlet = c.pk_outlet;
                    flags.super = c.pk_super;
                    ++n_result;
                    const clvrt_c& cs = gr.cs[u];
                    if (!x.is_supcrt && !cs.is_sup_set && is_sub) {
                        flag_set tmp = flags.group;
                        f_add(flags.outlet, tmp);
                        pack_flags(tmp, r, 83);
                    } else {
                        // Has to precede c_end_hp, which subtracts the inlet energy from o.eg to
                        // get the entrance loss.
                        if (!is_sub) o.eg = x.eg_us;
                        if (cs.flow_type > 2) {
                            if (!x.is_sc) ds_check = true;
                            // The supercritical record replaces the group's before the end values
                            // are computed. The outlet flags are then left out below, since the
                            // flow type tested there is the new one.
                            c = cs;
                        }
                        flag_set tmp = flags.group;
                        f_add(flags.super, tmp);
                        if (c.flow_type < 3 && !is_sub) f_add(flags.outlet, tmp);
                        pack_flags(tmp, r, 83);
                    }
                    c_end_hp(x, g, c, o);
                    volume += c_put_ws(g, c, o, x.eg_us - o.loss_entr, true);
                    group_words(g, c, o, r);
                    if (o.ws_in > ws_max) {
                        ws_max = o.ws_in;
                        i_max = i + 1;
                    }
                } else {
                    // Every group without a result carries its flags in a subcritical
                    // profile, a crossing without culvert flow too (notes 44 and 52).
                    if (is_sub) {
                        if (x.us_mode >= 2 && x.us_mode <= 4 && !x.is_unsteady_run) flags.group.set_note(46);
                        pack_flags(flags.group, r, 83);
                    }
                    group_undefined(r);
                    for (int k = 1; k <= 4; ++k) r.set_r4(k, undefined);
                    for (int k = 47; k <= 78; ++k) r.set_r4(k, undefined);
                }
            }
            if (!no_culvert) {
                // mixed_check is reached only with is_weir_gate off and exactly one group with a
                // result; the other cases just raise a warning.
                if (ds_check && x.is_supcrt && gr.ds && gr.ds->mixed_check) {
                    // Mixed regime: the downstream section below a supercritical outlet
                    // takes the jet's answer only where its specific force is the larger.
                    if (x.is_weir_gate) flags.crossing.set_warn(77);
                    else if (n_result != 1) flags.crossing.set_warn(76);
                    else if (gr.ds->mixed_check()) flags.crossing.set_note(28);
                    else co.set_l4(35, true);
                } else if (ds_check) {
                    x.is_sup_ctl = true;
                    co.set_l4(35, true);
                }
                co.set_i4(24, i_max);
                if (x.is_weir_gate && wo.eg > el_weir_max) flags.crossing.set_warn(52);
                else if (is_sub && i_max > 0) co.set_r4(8, ws_max);
            } else {
                if (x.is_weir_only && wo.eg > el_weir_max) flags.crossing.set_warn(52);
                if (n > 1 && !is_sub) flags.crossing.set_warn(23);
            }
            // Packed after the group loop and the checks, which can still raise crossing flags.
            pack_flags(flags.crossing, co, 26);
        }
    }
    if (x.is_reverse) {
        c_end_reverse(out, gr.n);
        // Puts back the inverts that were exchanged for the reversed computation.
        for (int i = 0; i < n; ++i) gr.g[static_cast<std::size_t>(i)] = entry[static_cast<std::size_t>(i)];
    }
    co.set_r4(22, volume);
}

}  // namespace wep
