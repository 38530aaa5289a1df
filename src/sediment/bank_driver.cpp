#include "sediment/bank_driver.h"

#include <memory>
#include <string>

#include "core/state_reset.h"
#include "services/mod_writ.h"
#include "services/store_wrappers.h"
#include "sediment/bank_erosion.h"
#include "sediment/bank_filter.h"
#include "sediment/bank_setup.h"
#include "sediment/bank_writeback.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/xs_record.h"

namespace wep::bank {
namespace {

// Working cross-section record of the driver (large; one for the run).
std::unique_ptr<xs_i> work_xs_a = std::make_unique<xs_i>();
WEP_KEEP_INITIAL(work_xs_a);
xs_i& work_xs() { return *work_xs_a; }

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

}  // namespace

void sed_bank_main(const sed_con_rec& con, const sed_i& set, const sed_grade& grade, const sed_c& c_adj,
                   const sed_o& out, sed_xs& xs_sed, const Fixed1<sed_class_size, 20>& class_size, sed_sta& sta,
                   sed_t_mass_rec& mass) {
    if (xs_sed.is_bank && xs_sed.i_bank >= 1 && xs_sed.i_bank <= mod_sed_bank::sed_bank_xs_a.ubound()) {
        sed_bank_driver(con, mod_sed_bank::sed_bank_con, set, grade, c_adj, out, xs_sed, class_size, sta,
                        mod_sed_bank::sed_bank_xs_a(xs_sed.i_bank), mass);
    }
    // A section without bank data carries the longitudinal bank output of the HDF5
    // results, which the sediment results writer holds.
}

void sed_bank_driver(const sed_con_rec& con, sed_bank_con_rec& bank_con, const sed_i& set, const sed_grade& /*grade*/,
                     const sed_c& c_adj, const sed_o& /*out*/, sed_xs& xs_sed,
                     const Fixed1<sed_class_size, 20>& /*class_size*/, sed_sta& sta, sed_bank_xs& rec,
                     sed_t_mass_rec& mass) {
    // Hydraulics of the increment in SI.
    rec.wsel = static_cast<double>(c_adj.wsel) * 0.3048;
    rec.mann_n = static_cast<double>(c_adj.mann_n_ch);
    rec.slope = static_cast<double>(c_adj.slope);
    rec.shear = static_cast<double>(c_adj.shear_stress * 47.88f);
    const float area = c_adj.area_a(1) + c_adj.area_a(2) + c_adj.area_a(3);
    const float vmean = (area > 0.0f) ? c_adj.q / area : 0.0f;
    rec.vel = static_cast<double>(vmean) * 0.3048;
    mod_nsed::sed_nfract = 20;
    mod_nsed::temperature = static_cast<double>((set.temperature - 32.0f) * (5.0f / 9.0f));
    mod_nsed::spec_grav = static_cast<double>(mod_sed::g_spec_g_a(21));
    bank_con.time_step_sec = static_cast<double>(con.dt * 3600.0f);

    // Per-increment values cleared; failed amounts and factors of safety are kept.
    for (int32_t j = 1; j <= 20; ++j) {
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
    for (bool is_left : {true, false}) {
        sed_bank_side& side = is_left ? rec.left : rec.right;
        if (side.is_stop && increment_day(con) >= side.jday_stop) {
            side.mass_fail = side.mass_toe = side.fos = side.vol_fail = side.vol_toe = 0.0;
            continue;
        }
        const int32_t nl = is_left ? rec.num_layer_l : rec.num_layer_r;
        if (nl <= 0 || !has_entry) continue;
        se_data& se = mod_data::se_data_a(rec.nxs);
        xs_i& xs = work_xs();
        sed_bank_pack(rec, is_left);
        sed_bank_beg(con, set, xs, rec, is_left, se);
        for (int32_t j = 1; j <= 20; ++j) {
            rec.input.vol_class_a(j) = 0.0;
            rec.input.mass_class_a(j) = 0.0;
        }
        if (rec.num_top < rec.num_toe) {
            const bool roots = is_left ? rec.is_root_l : rec.is_root_r;
            const Array1<sed_bank_root>& root_records = is_left ? rec.root_l_a : rec.root_r_a;
            const bank_erosion_out e = sed_bank_erosion(bank_con, rec, roots, nl, root_records);
            bank_change ch;
            ch.intbestfppoint = e.intbestfppoint;
            ch.sta_toe = e.sta_toe;
            ch.el_toe = e.el_toe;
            ch.sta_top = e.sta_top;
            ch.el_top = e.el_top;
            sed_bank_se(con, xs_sed, sta, xs, rec, is_left, se, ch);
        }
    }
    if (has_entry) sed_bank_se_filter(mod_data::se_data_a(rec.nxs));
    sed_bank_pack_results(con, bank_con, rec, mass);
    if (rec.num_step >= mod_sed_bank::sed_bank_time_steps_bank) rec.num_step = 0;
}

void sed_bank_pack_results(const sed_con_rec& con, sed_bank_con_rec& bank_con, sed_bank_xs& rec,
                           sed_t_mass_rec& mass) {
    for (int32_t j = 1; j <= 20; ++j) mass.mass_bank_a(j) = static_cast<float>(rec.mass_class(j));
    for (int32_t c = std::max(1, con.class_first); c <= std::min(20, con.class_last); ++c) {
        const double f = con.is_vol_output
                             ? static_cast<double>(mod_data::si_cfs) / static_cast<double>(mod_sed::unit_weight_tons_a(c))
                             : static_cast<double>(mod_data::si_tons);
        bank_con.mass_cum_class(c) += f * rec.mass_class(c);
    }
    for (int32_t j = 1; j <= 20; ++j) rec.mass_class(j) = 0.0;
}

}  // namespace wep::bank
