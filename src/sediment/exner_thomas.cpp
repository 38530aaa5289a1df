// Thomas bed update and its variants (routines listed in exner_thomas.h). sed_exner5 and
// sed_exner5_new share one routine; the variant is a parameter.
#include "sediment/exner_thomas.h"

#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "sediment/exner_layers.h"
#include "sediment/exner_setup_detail.h"
#include "sediment/sed_fractions.h"
#include "sediment/sed_log.h"
#include "state/mod_data.h"
#include "state/mod_hdf_output.h"
#include "state/topology.h"

namespace wep {

bool sed_is_exner5_new(int32_t node) {
    if (node < 1 || !mod_data::node_a.allocated() || node > mod_data::node_a.ubound()) return false;
    return rtrim(mod_data::node_a(node).node_name) == "EXNER5_NEW";
}

namespace exner_detail {

void exner_hold_back(const sed_con_rec& con, sed_xs& xs, sed_t_mass_rec& mass) {
    xs.mass_held_a.fill(0.0f);
    const float res = xs.residence_hours;
    if (!(xs.is_hold_back && con.dt < res && res < defined_limit)) return;
    const float ratio = std::min(std::max(1.0f - con.dt / res, 0.0f), 1.0f);
    for (int k = std::max(con.class_first, 1); k <= std::min(con.class_last, num_class_max); ++k) {
        const float held = std::max(ratio * mass.mass_out_a(k), 0.0f);
        xs.mass_held_a(k) = held;
        mass.mass_out_a(k) -= held;
    }
}

void exner_layer_results(const sed_con_rec& con, const sed_i& set, const sed_grade& grade, const sed_c& hyd,
                         const sed_o& cap, sed_xs& xs, const Fixed1<sed_class_size, num_class_max>& class_size) {
    const float* layers[3] = {xs.cover.mass_a.data(), xs.subsurface_a.data(), xs.inactive_a.data()};
    for (int l = 1; l <= 3; ++l) {
        sed_grade g = grade;
        Fixed1<float, num_class_max> f;
        sed_fraction(layers[l - 1], 0.0f, f, con.class_first, con.class_last, false);
        for (int k = 1; k <= num_class_max; ++k) g.grad_a(2, k) = f(k);
        sed_get_diam_one(g, 2, class_size);  // only the layer's gradation (2) is read
        xs.diam_a(l, 1) = g.d50_a(2);
        xs.diam_a(l, 2) = g.d90_a(2);
        xs.diam_a(l, 3) = g.d10_a(2);
        xs.diam_a(l, 4) = g.d84_a(2);
        xs.diam_a(l, 5) = g.d16_a(2);
    }
    xs.cover_thickness = sed_depth_uw_cover(con, set, xs).thickness;
    xs.inactive_thickness = sed_depth_uw_inactive(con, set, xs).thickness;
    xs.active_thickness = hyd.active_depth;
    // Fall velocity weighted by the material that passed the section.
    xs.fall_vel_a = cap.w_fall_a;
    float passed[num_class_max];
    for (int k = 1; k <= num_class_max; ++k) passed[k - 1] = xs.mass_in_a(k) + xs.mass_out_a(k);
    Fixed1<float, num_class_max> f;
    sed_fraction(passed, 0.0f, f, con.class_first, con.class_last, false);
    xs.fall_vel = 0.0f;
    for (int k = std::max(con.class_first, 1); k <= std::min(con.class_last, num_class_max); ++k)
        xs.fall_vel += f(k) * xs.fall_vel_a(k);
}

void exner_pack(const sed_con_rec& con, const sed_i& set, const sed_c& hyd, const sed_o& cap, const sed_xs& xs,
                const sed_sta& sta, const sed_t_mass_rec& mass) {
    if (!mod_hdf_output::is_use_hdf5_sed || !exner_hooks::hdf_pack) return;
    int32_t ics = 0;
    if (xs.node >= 1 && mod_ibc::node2ics.allocated() && xs.node <= mod_ibc::node2ics.ubound())
        ics = mod_ibc::node2ics(xs.node);
    exner_hooks::hdf_pack(con, set, ics, hyd, cap, xs, sta, mass);
}

float exner_concentration(float out, float dt, float q) {
    return (dt > 0.0f && q > 0.0f) ? out / dt / (q * 3600.0f) * 907184000.0f / 28.31685f : 0.0f;
}

}  // namespace exner_detail

namespace {

inline float exner_clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// Exposure of class k under the coarser cover: 1 while it covers at most 40 % of the
// bed, 0 when it covers all of it.
inline float exner_exposure(float s_coarser) { return exner_clamp01(1.0f - (s_coarser * 1.667f - 0.6668f)); }

// Per-class sums of one increment.
struct exner_increment {
    Fixed1<float, num_class_all> bed;       // bed change (tons, + deposit)
    Fixed1<float, num_class_all> bed_move;  // its part inside the movable limits
    Fixed1<float, num_class_all> layers;    // the part booked in the layers
    Fixed1<float, num_class_all> overbank;  // the part booked in mass_overbank_a
    Fixed1<float, num_class_all> fines;     // fines moved into the cover
    Fixed1<float, num_class_all> tr;        // transfer weight by class (tons)
};

void exner_thomas_run(sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& hyd, sed_o& cap, sed_xs& xs,
                      const sed_sta& sta, const Fixed1<sed_class_size, num_class_max>& class_size, sed_t_mass_rec& mass,
                      sed_qw_xs& qw_xs, bool variant) {
    const float tol = con.mass_tol;
    const int first = std::max(con.class_first, 1);
    const int last = std::min(con.class_last, num_class_max);
    const int sand_first = std::max(con.class_sand_first, 1);
    const int coh_last = std::min(con.class_coh_last, num_class_max);
    const int n = std::max(con.num_exch, 1);
    const float A = xs.bed_area;
    // A section without bed area has no cover to shield with (no division by 0).
    const float inv_A = A > 0.0f ? 1.0f / A : 0.0f;
    sed_ly& cov = xs.cover;
    sed_ly& sur = xs.surface;
    sed_ly& ina = xs.inactive;
    auto c = [&](int k) -> float& { return cov.mass_a(k); };
    auto s = [&](int k) -> float& { return sur.mass_a(k); };
    auto i = [&](int k) -> float& { return ina.mass_a(k); };
    auto out = [&](int k) -> float& { return mass.mass_out_a(k); };
    const Fixed1<float, num_class_all>& dsi = mod_sed::d_2si_sq_ft_per_ton_a;

    if (variant) sed_log_bed_header(con, "Thomas (EXNER5_NEW)", xs.node);

    // A. Set-up.
    exner_increment inc;
    if (!variant) xs.el_min_inc_a = xs.el_min_a;
    sed_exner_beg_out su;
    exner_detail::exner_setup(con, set, grade, hyd, cap, xs, sta, class_size, mass, su, !variant);
    const Fixed1<float, num_class_all>& fi = xs.frac_a;
    float bed_conv_frac = 0.0f;
    float bed_inside_frac = 0.0f;

    if (!su.is_pass_through) {
        // B. Transfer weight.
        float wt_trans = std::min(su.wt_trans, hyd.wt_trans_max);
        const float d_min = std::min(2.0f * class_size(last).mean, 0.08333f);
        const float u = cov.unit_wt > 0.0f ? cov.unit_wt : 93.0f / 2000.0f;
        wt_trans = std::max(wt_trans, d_min * A * u);
        if (con.is_clay_limit) {
            float fclay = 0.0f, supply = 0.0f;
            for (int k = 1; k <= std::min(con.last_clay_class, num_class_max); ++k) {
                fclay += fi(k);
                supply += (!variant && set.is_cohesive_set) ? su.mass_capacity_a(k)
                                                            : su.mass_capacity_a(k) - su.mass_incoming_a(k);
            }
            if (fclay >= 0.1f) wt_trans = std::min(wt_trans, std::max(supply / fclay, 0.0f));
        }
        sur.mass_total = 0.0f;
        for (int k = first; k <= last; ++k) {
            inc.tr(k) = wt_trans * fi(k);
            s(k) = std::max(std::min(i(k), inc.tr(k)), 0.0f);
            i(k) -= s(k);
            ina.mass_total -= s(k);
            sur.mass_total += s(k);
        }
        const float area_total = A + xs.bed_area_out;
        bed_conv_frac = area_total > 0.0f ? A / area_total : 0.0f;
        if (!variant) {
            xs.area_inside_move = xs.bed_area_inside;
            xs.area_conv_move = A;
            xs.area_total = area_total;
            bed_inside_frac = area_total > 0.0f ? exner_clamp01(xs.bed_area_inside / area_total) : 0.0f;
            xs.frac_move = bed_inside_frac;
            for (int k = 1; k <= num_class_max; ++k)
                for (int z = 1; z <= 4; ++z) xs.g_toff_zone_class_a(k, z) = 0.0f;
            for (int k = 1; k <= num_class_all; ++k) xs.mass_capacity_a(k) = 0.0f;
        } else {
            xs.mass_capacity_a.fill(0.0f);
        }
        Fixed1<float, num_class_all> S;  // plan area of the cover of class k and coarser / bed area

        // C. Exchange steps.
        for (int j = 1; j <= n; ++j) {
            Fixed1<float, num_class_all> b, bm, b_ly, b_ob;
            float wt_active = 0.0f, shield = 0.0f;
            for (int k = last; k >= first; --k) {
                if (c(k) < 0.0f) c(k) = 0.0f;
                if (s(k) < 0.0f) s(k) = 0.0f;
                if (i(k) < 0.0f) i(k) = 0.0f;
                wt_active += c(k) + s(k);
                S(k) = S(k + 1) + c(k) * dsi(k) * inv_A;
                shield += (c(k) + s(k)) * dsi(k);
            }
            if (S(first) <= 0.5f) {
                // Sparse cover: the surface layer joins the cover and is refilled.
                sur.mass_total = 0.0f;
                shield = 0.0f;
                auto fold = [&](int k, bool cut) {
                    c(k) += s(k);
                    cov.mass_total += s(k);
                    inc.fines(k) += s(k);
                    if (cut && inc.tr(k) > i(k)) inc.tr(k) = i(k);
                    s(k) = std::min(i(k), inc.tr(k));
                    i(k) -= s(k);
                    ina.mass_total -= s(k);
                    sur.mass_total += s(k);
                    wt_active += s(k);
                    S(k) = S(k + 1) + c(k) * dsi(k) * inv_A;
                    shield += (c(k) + s(k)) * dsi(k);
                };
                for (int k = last; k >= sand_first; --k) fold(k, false);
                if (con.is_cohesive) {
                    for (int k = coh_last; k >= first; --k) fold(k, true);
                }
            }
            shield = shield * inv_A;
            wt_active = std::max(wt_active, 0.0f);
            const float inv = wt_active > 0.0f ? 1.0f / wt_active : 0.0f;
            if (set.is_cohesive_set) {
                Fixed1<float, num_class_max> f20;
                sed_fraction(sur.mass_a.data(), su.wt_non, f20, first, coh_last, su.is_wt_non);
                for (int k = 1; k <= num_class_max; ++k) su.frac_coh_a(k) = f20(k);
            }
            const float shield_mult = exner_clamp01(shield);
            xs.armor_reduction = 1.0f;
            for (int k = last; k >= first; --k) {
                xs.armor_reduction_a(k) = exner_exposure(S(k + 1));
                xs.armor_reduction = std::min(xs.armor_reduction, xs.armor_reduction_a(k));
            }
            float cs_sum = 0.0f;
            for (int k = 1; k <= num_class_max; ++k) cs_sum += c(k) + s(k);
            Fixed1<float, num_class_all> frac;
            for (int k = first; k <= last; ++k) {
                frac(k) = (!variant && cs_sum < tol) ? xs.grad_active_last_a(k) : (c(k) + s(k)) * inv;
            }

            for (int k = first; k <= last; ++k) {
                const float fk = frac(k) * shield_mult;
                const float rate = fk * su.g_rate_pot_a(k);
                xs.mass_capacity_a(k) += rate / static_cast<float>(n);
                const float capm = rate * su.time_delta_day;
                if (!variant) {
                    for (int z = 1; z <= 4; ++z)
                        xs.g_toff_zone_class_a(k, z) += fk * cap.g_toff_zone_a(k, z) / static_cast<float>(n);
                    xs.mass_capacity_cum_a(k) += capm;
                }
                const float incoming = su.mass_incoming_a(k);
                float delta = incoming - capm;
                if (set.is_cohesive_set && k <= coh_last) {
                    if (su.parth_delta <= 0.0f) delta = incoming * su.krone_bed_coef_a(k);
                    else if (set.is_cohesive_jov6 && !variant) delta = -su.parth_delta;
                    else delta = -su.parth_delta * su.frac_coh_a(k) * shield_mult;
                }
                if (delta <= 0.0f) {
                    if (xs.is_bc_load) {
                        out(k) -= delta;
                    } else if (xs.is_no_erosion) {
                        out(k) += incoming;
                    } else {
                        out(k) += incoming;
                        delta = delta * hyd.ero_eff_a(k);
                        if (!variant && mod_sed::is_sed_reduce_ob && xs.mass_overbank_a(k) > 0.0f) {
                            // Re-erosion of the overbank deposit: it leaves with the outflow and
                            // is negative bed change of the overbank part.
                            float ob = (1.0f - bed_conv_frac) * delta;
                            if (std::fabs(ob) <= xs.mass_overbank_a(k)) {
                                xs.mass_overbank_a(k) -= std::fabs(ob);
                            } else {
                                ob = -xs.mass_overbank_a(k);
                                xs.mass_overbank_a(k) = 0.0f;
                            }
                            delta = delta - ob;
                            out(k) -= ob;
                            b(k) += ob;
                            bm(k) += ob * bed_inside_frac;
                            b_ob(k) += ob;
                        }
                        const float m = c(k) + delta;
                        if (m > 0.0f) {
                            c(k) = m;
                            cov.mass_total += delta;
                            b(k) += delta;
                            if (!variant) bm(k) += delta;
                            b_ly(k) += delta;
                            xs.mass_inside_cum_a(k) += delta;
                            out(k) -= delta;
                        } else {
                            out(k) += c(k);
                            cov.mass_total -= c(k);
                            b(k) -= c(k);
                            if (!variant) bm(k) -= c(k);
                            b_ly(k) -= c(k);
                            xs.mass_inside_cum_a(k) -= c(k);
                            c(k) = 0.0f;
                            const float r = m * exner_exposure(S(k + 1));
                            if (r + s(k) <= 0.0f) {
                                out(k) += s(k);
                                b(k) -= s(k);
                                if (!variant) bm(k) -= s(k);
                                b_ly(k) -= s(k);
                                xs.mass_inside_cum_a(k) -= s(k);
                                s(k) = 0.0f;
                            } else {
                                s(k) = s(k) + r;
                                out(k) -= r;
                                b(k) += r;
                                if (!variant) bm(k) += r;
                                b_ly(k) += r;
                                xs.mass_inside_cum_a(k) += r;
                            }
                        }
                    }
                } else if (!variant) {
                    delta = delta * hyd.dep_eff_a(k);
                    const float dc = delta * bed_conv_frac;
                    c(k) += dc;
                    cov.mass_total += dc;
                    xs.mass_inside_cum_a(k) += dc;
                    const float dob = std::max(delta - dc, 0.0f);
                    xs.mass_overbank_a(k) += dob;
                    b(k) += delta;
                    bm(k) += delta * bed_inside_frac;
                    b_ly(k) += dc;
                    b_ob(k) += dob;
                    out(k) = out(k) + incoming - dc - dob;
                } else {
                    // Variant: only the conveying bed's share deposits; the rest is tallied in
                    // mass_overbank_a and leaves with the outflow.
                    const float dd = delta * hyd.dep_eff_a(k);
                    const float dc = dd * bed_conv_frac;
                    c(k) += dc;
                    cov.mass_total += dc;
                    xs.mass_inside_cum_a(k) += dc;
                    b(k) += dc;
                    b_ly(k) += dc;
                    out(k) = out(k) + incoming - dc;
                    xs.mass_overbank_a(k) += std::max(dd - dc, 0.0f);
                }
            }

            // The step's class table in the sediment log.
            sed_log_bed_step(con, j, first, last,
                             {cov.mass_a.data(), sur.mass_a.data(), ina.mass_a.data(), b.data(),
                              mass.mass_out_a.data()});

            // Totals of the step.
            for (int k = first; k <= last; ++k) {
                inc.bed(k) += b(k);
                inc.bed_move(k) += bm(k);
                inc.layers(k) += b_ly(k);
                inc.overbank(k) += b_ob(k);
                if (j <= 10) {
                    qw_xs(k, j, 1) = c(k);
                    qw_xs(k, j, 2) = s(k);
                    qw_xs(k, j, 3) = i(k);
                }
            }
            cov.mass_total = sur.mass_total = ina.mass_total = 0.0f;
            for (int k = first; k <= last; ++k) {
                cov.mass_total += c(k);
                sur.mass_total += s(k);
                ina.mass_total += i(k);
            }
        }
    }

    // D. End of the increment.
    if (!variant) exner_detail::exner_hold_back(con, xs, mass);
    xs.subsurface_thickness = sed_depth_uw_surface(con, set, xs).thickness;
    for (int k = 1; k <= num_class_max; ++k) {
        xs.subsurface_a(k) = s(k);
        xs.inactive_a(k) = i(k);
    }
    xs.subsurface_a(num_class_all) = sur.unit_wt;
    xs.inactive_a(num_class_all) = ina.unit_wt;
    xs.subsurface_total = sur.mass_total;
    xs.inactive_total = ina.mass_total;
    cov.mass_total = sur.mass_total = ina.mass_total = 0.0f;
    xs.mass_out_a.fill(0.0f);
    xs.mass_bed_change_a.fill(0.0f);
    // The outgoing group's total follows its classes (the next section's inflow total).
    float out_total = 0.0f;
    for (int k = first; k <= last; ++k) out_total += out(k);
    mass.mass_out_a(num_class_all) = out_total;
    if (xs.is_bc_load) {
        // An equilibrium-load section receives what it delivers.
        xs.mass_in_a = mass.mass_out_a;
        if (!variant) mass.mass_in_a = mass.mass_out_a;
    }
    for (int k = first; k <= last; ++k) {
        xs.mass_out_a(k) = out(k);
        xs.mass_out_a(num_class_all) += out(k);
        xs.mass_bed_change_a(k) = inc.bed(k);
        xs.mass_out_cum_a(k) += out(k);
        xs.mass_in_cum_a(k) += xs.mass_in_a(k);
        xs.mass_bed_change_cum_a(k) += xs.mass_bed_change_a(k);
        if (!variant) {
            xs.mass_bed_change_move_a(k) = inc.bed_move(k);
            xs.mass_bed_change_cum_move_a(k) += xs.mass_bed_change_move_a(k);
        }
        float t = 0.0f;
        for (int kk = 1; kk <= num_class_max; ++kk) t += xs.mass_bed_change_cum_a(kk);
        xs.mass_bed_cum_max = std::max(xs.mass_bed_cum_max, t);
        xs.mass_bed_cum_min = std::min(xs.mass_bed_cum_min, t);
        con.mass_bed_change_run_a(k) += xs.mass_bed_change_a(k);
        if (!variant) con.mass_bed_change_move_run_a(k) += xs.mass_bed_change_move_a(k);
        i(k) += s(k);
        if (k <= coh_last) {
            float f = std::max(inc.fines(k), 0.0f);
            if (c(k) - f <= 0.0f) f = c(k);
            c(k) = std::max(c(k) - f, 0.0f);
            i(k) = std::max(f + i(k), 0.0f);
        }
        ina.mass_total += i(k);
        cov.mass_total += c(k);
        s(k) = 0.0f;
        xs.long_cum_mass_change_a(k) += con.mass_bed_change_run_a(k);
        if (!variant) {
            xs.long_cum_mass_mov_lim_a(k) += con.mass_bed_change_move_run_a(k);
            xs.concentration_a(k) = exner_detail::exner_concentration(out(k), con.dt, hyd.q);
        }
        // Pending mass of the bed adjustment.
        xs.mass_adj_ch_a(k) += inc.layers(k);
        xs.mass_adj_ob_a(k) += inc.overbank(k);
        xs.mass_adj_ch_a(num_class_all) += inc.layers(k);
        xs.mass_adj_ob_a(num_class_all) += inc.overbank(k);
    }

    exner_detail::exner_layer_results(con, set, grade, hyd, cap, xs, class_size);
    if (!variant) {
        float csum = 0.0f;
        for (int k = 1; k <= num_class_max; ++k) csum += c(k);
        for (int k = 1; k <= num_class_max; ++k)
            xs.g_toff_zone_class_a(k, 1) = cap.g_toff_zone_a(k, 1) * (csum > 0.0f ? c(k) / csum : 0.0f);
        exner_detail::exner_pack(con, set, hyd, cap, xs, sta, mass);
    }
}

}  // namespace

void sed_exner5(sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& hyd, sed_o& cap, sed_xs& xs,
                const sed_sta& sta, const Fixed1<sed_class_size, num_class_max>& class_size, sed_t_mass_rec& mass,
                sed_qw_xs& qw_xs, std::string_view text) {
    if (sed_is_exner5_new(xs.node)) {
        sed_exner5_new(con, set, grade, hyd, cap, xs, sta, class_size, mass, qw_xs, text);
        return;
    }
    exner_thomas_run(con, set, grade, hyd, cap, xs, sta, class_size, mass, qw_xs, false);
}

void sed_exner5_new(sed_con_rec& con, const sed_i& set, sed_grade& grade, sed_c& hyd, sed_o& cap, sed_xs& xs,
                    const sed_sta& sta, const Fixed1<sed_class_size, num_class_max>& class_size, sed_t_mass_rec& mass,
                    sed_qw_xs& qw_xs, std::string_view) {
    exner_thomas_run(con, set, grade, hyd, cap, xs, sta, class_size, mass, qw_xs, true);
}

void sed_exner1(sed_con_rec& con, const sed_i&, sed_grade& grade, sed_c& hyd, sed_o& cap, sed_xs& xs, const sed_sta&,
                const Fixed1<sed_class_size, num_class_max>& class_size, sed_t_mass_rec& mass, sed_qw_xs&,
                std::string_view) {
    if (sed_exner_is_pass_through(con, xs)) {
        mass.mass_out_a = mass.mass_in_a;
        return;
    }
    const float tol = con.mass_tol;
    const int last = std::min(con.class_last, num_class_max);
    const int sand_first = std::max(con.class_sand_first, 1);
    const int n = std::max(con.num_exch, 1);
    Fixed1<float, num_class_all> fa;
    float w = 0.0f;
    for (int k = 1; k <= num_class_max; ++k) w += xs.cover.mass_a(k) + xs.surface.mass_a(k);
    for (int k = 1; k <= num_class_max; ++k)
        fa(k) = w > tol ? (xs.cover.mass_a(k) + xs.surface.mass_a(k)) / w : xs.frac_a(k);
    for (int k = 1; k <= num_class_max; ++k) grade.grad_a(2, k) = fa(k);
    sed_get_diam(grade, class_size);
    hyd.d90_active = grade.d90_a(2);
    hyd.d50_active = grade.d50_a(2);
    Fixed1<float, num_class_all> rate;
    for (int k = std::max(con.class_first, 1); k <= last; ++k) {
        rate(k) = cap.cap(2, k, 0) * fa(k);
        xs.mass_capacity_a(k) = rate(k);
        xs.mass_capacity_cum_a(k) += rate(k) * con.dt / 24.0f;
    }
    const float tdd = con.dt / (24.0f * static_cast<float>(n));
    const float area = xs.bed_area + xs.bed_area_out;
    for (int j = 1; j <= n; ++j) {
        float c_sum = 0.0f, cover_area = 0.0f;
        for (int k = sand_first; k <= last; ++k) {
            c_sum += xs.cover.mass_a(k);
            cover_area += xs.cover.mass_a(k) * mod_sed::d_2si_sq_ft_per_ton_a(k);
        }
        const float b = area > 0.0f ? std::min(cover_area / area, 1.0f) : 0.0f;
        Fixed1<float, num_class_all> f;
        for (int k = sand_first; k <= last; ++k) f(k) = c_sum > 0.0f ? xs.cover.mass_a(k) / c_sum : 0.0f;
        for (int k = sand_first; k <= last; ++k) {
            float& c = xs.cover.mass_a(k);
            const float pot = rate(k) * tdd * f(k) * b;
            const float inflow = mass.mass_in_a(k) / static_cast<float>(n);
            const float surplus = inflow - pot;
            if (surplus > 0.0f) {
                c += surplus;
                xs.mass_inside_cum_a(k) += surplus;
                mass.mass_out_a(k) += pot;
            } else {
                const float ero = std::min(-surplus, c);
                c -= ero;
                xs.mass_inside_cum_a(k) -= ero;
                mass.mass_out_a(k) += inflow + ero;
            }
        }
    }
}

}  // namespace wep
