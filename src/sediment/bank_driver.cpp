// Entry and driver of the bank model, once per sediment cross section and increment.

#include "sediment/bank_driver.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <string>

#include "services/mod_writ.h"
#include "services/store_wrappers.h"
#include "sediment/bank_erosion.h"
#include "sediment/bank_filter.h"
#include "sediment/bank_setup.h"
#include "sediment/bank_writeback.h"
#include "state/mod_data.h"
#include "state/mod_hdf_sed.h"
#include "state/topology.h"
#include "state/mod_time.h"
#include "state/xs_record.h"

namespace wep::bank {
namespace {

// Julian day of the increment: the sediment clock, or in an unsteady sediment run the
// begin date of the current flow step.
int32_t increment_day(const sed_con_rec& con) {
    std::string text = con.date_now;
    if (mod_data::job_c_sav.is_unsteady_sed) {
        int32_t nchar = 0, status = 0;
        jov_ymddat(mod_time::year_beg, mod_time::month_beg, mod_time::day_of_month_beg, 104, text, nchar, status);
    }
    int32_t jul = 0, status = 0;
    jov_datjul(text, jul, status);
    return jul;
}

// Computational cross-section number of a node (0 when it has none).
int32_t ics_of_node(int32_t node) {
    if (node < mod_ibc::node2ics.lbound() || node > mod_ibc::node2ics.ubound()) return 0;
    return mod_ibc::node2ics(node);
}

// The computational cross section above ics when it lies in the same reach, else 0.
int32_t ics_above_in_reach(int32_t ics) {
    if (ics <= 1 || ics - 1 > mod_ibc::ics2node.ubound() || ics > mod_ibc::ics2node.ubound()) return 0;
    const int32_t up = mod_ibc::ics2node(ics - 1), own = mod_ibc::ics2node(ics);
    const auto& nodes = mod_data::node_a;
    if (up < nodes.lbound() || up > nodes.ubound() || own < nodes.lbound() || own > nodes.ubound()) return 0;
    return nodes(up).reach_pt == nodes(own).reach_pt ? ics - 1 : 0;
}

}  // namespace

void sed_bank_main(const sed_con_rec& con, const sed_i& set, const sed_grade& grade, const sed_c& c_adj,
                   const sed_o& out, sed_xs& xs_sed, const Fixed1<sed_class_size, num_class_max>& class_size,
                   sed_sta& sta, sed_t_mass_rec& mass) {
    if (xs_sed.is_bank && xs_sed.i_bank >= 1 && xs_sed.i_bank <= mod_sed_bank::sed_bank_xs_a.ubound()) {
        sed_bank_driver(con, mod_sed_bank::sed_bank_con, set, grade, c_adj, out, xs_sed, class_size, sta,
                        mod_sed_bank::sed_bank_xs_a(xs_sed.i_bank), mass);
        return;
    }
    // A section without bank data delivers no bank material: the bank group of the mass
    // record still holds what a bank section above it delivered, which must not enter this
    // section's inflow a second time.
    for (int32_t j = 1; j <= num_class_all; ++j) mass.mass_bank_a(j) = 0.0f;
    sed_bank_long_carry(con, xs_sed.node);
}

void sed_bank_driver(const sed_con_rec& con, sed_bank_con_rec& bank_con, const sed_i& set, const sed_grade& /*grade*/,
                     const sed_c& c_adj, const sed_o& /*out*/, sed_xs& xs_sed,
                     const Fixed1<sed_class_size, num_class_max>& /*class_size*/, sed_sta& sta, sed_bank_xs& rec,
                     sed_t_mass_rec& mass) {
    // Hydraulics of the increment in SI.
    rec.wsel = static_cast<double>(c_adj.wsel) * 0.3048;
    rec.mann_n = static_cast<double>(c_adj.mann_n_ch);
    rec.slope = static_cast<double>(c_adj.slope);
    rec.shear = static_cast<double>(c_adj.shear_stress * 47.88f);
    const float area = c_adj.area_a(1) + c_adj.area_a(2) + c_adj.area_a(3);
    const float vmean = (area > 0.0f) ? c_adj.q / area : 0.0f;
    rec.vel = static_cast<double>(vmean) * 0.3048;
    mod_nsed::sed_nfract = num_class_max;
    mod_nsed::temperature = static_cast<double>((set.temperature - 32.0f) * (5.0f / 9.0f));
    mod_nsed::spec_grav = static_cast<double>(mod_sed::g_spec_g_a(num_class_all));
    bank_con.time_step_sec = static_cast<double>(con.dt_sec());

    // Per-increment values cleared; failed amounts and factors of safety are kept.
    for (int32_t j = 1; j <= num_class_max; ++j) {
        rec.input.vol_class_a(j) = 0.0;
        rec.input.mass_class_a(j) = 0.0;
        rec.mass_class(j) = 0.0;
    }
    rec.input.mass_toe = rec.input.vol_toe = 0.0;
    rec.left.mass_toe = rec.left.vol_toe = 0.0;
    rec.right.mass_toe = rec.right.vol_toe = 0.0;
    rec.is_gw_step = true;
    ++rec.num_step;

    const bool has_entry = rec.nxs >= 1 && rec.nxs <= mod_data::se_data_a.ubound();
    // The section's working record, read fresh from the model at the start of each bank
    // (only its ground line is used); made when a bank is computed.
    std::unique_ptr<xs_i> work_xs;
    for (bool is_left : {true, false}) {
        sed_bank_side& side = is_left ? rec.left : rec.right;
        if (side.is_stop && increment_day(con) >= side.jday_stop) {
            side.mass_fail = side.mass_toe = side.fos = side.vol_fail = side.vol_toe = 0.0;
            continue;
        }
        const int32_t nl = is_left ? rec.num_layer_l : rec.num_layer_r;
        if (nl <= 0 || !has_entry) continue;
        se_data& se = mod_data::se_data_a(rec.nxs);
        if (!work_xs) work_xs = std::make_unique<xs_i>();
        xs_i& xs = *work_xs;
        sed_bank_pack(rec, is_left);
        sed_bank_beg(con, set, xs, rec, is_left, se);
        for (int32_t j = 1; j <= num_class_max; ++j) {
            rec.input.vol_class_a(j) = 0.0;
            rec.input.mass_class_a(j) = 0.0;
        }
        const double end_beg = rec.num_pts >= 1 ? rec.sta_a(rec.num_pts) : 0.0;
        // A toe at the profile's first station stands at the section's end on the bank's
        // side (the profile starts there in the bank frame): no bank is left within the
        // section, and the bank is left unchanged like one whose top is not before its toe
        // (eroding it again would deliver material from beyond the section's end, which the
        // ground line keeps at its place).
        const bool at_end = rec.num_toe >= 1 && rec.sta_a(rec.num_toe) <= rec.sta_a(1);
        if (rec.num_top < rec.num_toe && !at_end) {
            const bool roots = is_left ? rec.is_root_l : rec.is_root_r;
            const Array1<sed_bank_root>& root_records = is_left ? rec.root_l_a : rec.root_r_a;
            const bank_erosion_out e = sed_bank_erosion(bank_con, rec, roots, nl, root_records);
            const bank_change ch{.intbestfppoint = e.intbestfppoint, .sta_toe = e.sta_toe, .el_toe = e.el_toe,
                                 .sta_top = e.sta_top, .el_top = e.el_top, .has_end_beg = true, .sta_end_beg = end_beg};
            sed_bank_se(con, xs_sed, sta, xs, rec, is_left, se, ch);
        }
    }
    if (has_entry) sed_bank_se_filter(mod_data::se_data_a(rec.nxs));
    sed_bank_pack_results(con, bank_con, xs_sed, rec, mass);
    if (rec.num_step >= mod_sed_bank::sed_bank_time_steps_bank) rec.num_step = 0;
}

void sed_bank_pack_results(const sed_con_rec& con, sed_bank_con_rec& bank_con, sed_xs& xs_sed, sed_bank_xs& rec,
                           sed_t_mass_rec& mass) {
    namespace ho = mod_hdf_output;
    constexpr double m_to_ft = 1.0 / 0.3048;
    // 1. The material by class into the section record and the mass record; the total word
    // of the mass record's bank group is their sum (the exchange adds it to the inflow total).
    float total = 0.0f;
    for (int32_t j = 1; j <= num_class_max; ++j) {
        const float m = static_cast<float>(rec.mass_class(j));
        xs_sed.mass_bank_a(j) = m;
        mass.mass_bank_a(j) = m;
        total += m;
    }
    mass.mass_bank_a(num_class_all) = total;

    // 4 (amounts, needed by 2). Failed and toe-eroded amounts in output units.
    const double g = con.is_vol_output ? static_cast<double>(mod_data::si_cfs) : static_cast<double>(mod_data::si_tons);
    auto amounts = [&](const sed_bank_side& b) {
        const double fail = con.is_vol_output ? b.vol_fail : b.mass_fail;
        const double toe = con.is_vol_output ? b.vol_toe : b.mass_toe;
        return std::pair<float, float>{static_cast<float>(g * fail), static_cast<float>(g * toe)};
    };
    const auto [fail_l, toe_l] = amounts(rec.left);
    const auto [fail_r, toe_r] = amounts(rec.right);

    // 2. The block of bank values of the section record.
    Fixed1<float, 13>& b = xs_sed.bank_a;
    b(1) = fail_l;
    b(2) = toe_l;
    b(3) = static_cast<float>(rec.left.fos);
    b(4) = fail_r;
    b(5) = toe_r;
    b(6) = static_cast<float>(rec.right.fos);
    b(7) = static_cast<float>(rec.left.sta_toe * m_to_ft);
    b(8) = static_cast<float>(-(rec.right.sta_toe * m_to_ft));
    b(9) = static_cast<float>(rec.left.el_toe * m_to_ft);
    b(10) = static_cast<float>(rec.right.el_toe * m_to_ft);
    b(11) = xs_sed.sta_move_l;
    b(12) = xs_sed.sta_move_r;
    b(13) = static_cast<float>(rec.el_gw * m_to_ft);

    // 3. By class into the run totals and the result buffers.
    const int32_t n = std::clamp(con.num_class, 0, num_class_max);
    const int32_t ics = ics_of_node(xs_sed.node);
    const bool has_col = ics >= 1 && ics <= ho::hdf_sed_bank_a.ubound(1) && n + 1 <= ho::hdf_sed_bank_a.ubound(2);
    const int32_t ics_us = has_col ? ics_above_in_reach(ics) : 0;
    for (int32_t j = 1; j <= n; ++j) {
        const int32_t c = con.class_first + j - 1;
        if (c < 1 || c > num_class_max) continue;
        const double f = con.is_vol_output ? static_cast<double>(mod_data::si_cfs) /
                                                 static_cast<double>(mod_sed::unit_weight_tons_a(c))
                                           : static_cast<double>(mod_data::si_tons);
        const double x = f * rec.mass_class(c);
        bank_con.mass_cum_class(c) += x;
        if (!has_col) continue;
        ho::hdf_sed_bank_a(ics, j) = static_cast<float>(x);
        ho::hdf_sed_bank_cum_a(ics, j) = static_cast<float>(static_cast<double>(ho::hdf_sed_bank_cum_a(ics, j)) + x);
        // Run total of the bank material from the top of the reach down to this section.
        const float above = ics_us > 0 ? ho::hdf_sed_bank_long_cum_a(ics_us, j) : 0.0f;
        ho::hdf_sed_bank_long_cum_a(ics, j) = above + ho::hdf_sed_bank_cum_a(ics, j);
    }
    if (has_col) {
        if (n == 0) {
            ho::hdf_sed_bank_a(ics, 1) = ho::hdf_sed_bank_cum_a(ics, 1) = ho::hdf_sed_bank_long_cum_a(ics, 1) = 0.0f;
        } else {
            for (Array2<float>* a : {&ho::hdf_sed_bank_a, &ho::hdf_sed_bank_cum_a, &ho::hdf_sed_bank_long_cum_a}) {
                float sum = 0.0f;
                for (int32_t j = 1; j <= n; ++j) sum += (*a)(ics, j);
                (*a)(ics, n + 1) = sum;
            }
        }
    }

    // 4-5. Per bank at the section: amounts, geometry and stability in output units.
    if (ics >= 1 && ics <= ho::hdf_sed_bank_fos_l_a.ubound()) {
        const double lf = m_to_ft * static_cast<double>(mod_data::si_feet);
        auto len = [lf](double metres) { return static_cast<float>(metres * lf); };
        ho::hdf_sed_bank_failure_l_a(ics) = fail_l;
        ho::hdf_sed_bank_failure_r_a(ics) = fail_r;
        ho::hdf_sed_bank_toe_l_a(ics) = toe_l;
        ho::hdf_sed_bank_toe_r_a(ics) = toe_r;
        ho::hdf_sed_bank_failure_l_cum_a(ics) += fail_l;
        ho::hdf_sed_bank_failure_r_cum_a(ics) += fail_r;
        ho::hdf_sed_bank_toe_l_cum_a(ics) += toe_l;
        ho::hdf_sed_bank_toe_r_cum_a(ics) += toe_r;
        ho::hdf_sed_bank_toe_sta_l_a(ics) = len(rec.left.sta_toe);
        ho::hdf_sed_bank_toe_sta_r_a(ics) = len(-rec.right.sta_toe);
        ho::hdf_sed_bank_top_sta_l_a(ics) = len(rec.left.sta_top);
        ho::hdf_sed_bank_top_sta_r_a(ics) = len(-rec.right.sta_top);
        ho::hdf_sed_bank_toe_elv_l_a(ics) = len(rec.left.el_toe);
        ho::hdf_sed_bank_toe_elv_r_a(ics) = len(rec.right.el_toe);
        ho::hdf_sed_bank_top_elv_l_a(ics) = len(rec.left.el_top);
        ho::hdf_sed_bank_top_elv_r_a(ics) = len(rec.right.el_top);
        ho::hdf_sed_bank_gw_a(ics) = len(rec.el_gw);
        ho::hdf_sed_bank_fos_l_a(ics) = static_cast<float>(rec.left.fos);
        ho::hdf_sed_bank_fos_r_a(ics) = static_cast<float>(rec.right.fos);
        if (ics <= ho::hdf_sed_move_toe_sta_l_a.ubound()) {
            ho::hdf_sed_move_toe_elv_l_a(ics) = len(rec.left.el_toe);
            ho::hdf_sed_move_toe_elv_r_a(ics) = len(rec.right.el_toe);
            ho::hdf_sed_move_toe_sta_l_a(ics) = xs_sed.sta_move_l * mod_data::si_feet;
            ho::hdf_sed_move_toe_sta_r_a(ics) = xs_sed.sta_move_r * mod_data::si_feet;
        }
    }

    // 6. The increment's material is handed on.
    for (int32_t j = 1; j <= num_class_max; ++j) rec.mass_class(j) = 0.0;
}

void sed_bank_long_carry(const sed_con_rec& con, int32_t node) {
    namespace ho = mod_hdf_output;
    const int32_t ics = ics_of_node(node);
    const int32_t n = std::clamp(con.num_class, 0, num_class_max);
    if (ics < 1 || ics > ho::hdf_sed_bank_long_cum_a.ubound(1) || n + 1 > ho::hdf_sed_bank_long_cum_a.ubound(2)) return;
    const int32_t us = ics_above_in_reach(ics);
    if (us < 1) return;
    for (int32_t j = 1; j <= n + 1; ++j) ho::hdf_sed_bank_long_cum_a(ics, j) = ho::hdf_sed_bank_long_cum_a(us, j);
}

}  // namespace wep::bank
