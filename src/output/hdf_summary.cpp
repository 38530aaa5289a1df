// Run summary of an unsteady run.
#include "output/hdf_summary.h"

#include <hdf5.h>

#include <algorithm>
#include <limits>
#include <string>

#include "core/text.h"
#include "output/hdf_access.h"
#include "services/sim_time_text.h"
#include "services/store_wrappers.h"
#include "state/mod_data.h"
#include "state/mod_hdf.h"
#include "state/mod_time.h"
#include "state/result_generations.h"
#include "state/scratch.h"
#include "state/shared_blocks.h"
#include "state/unsteady_arrays.h"
#include "state/xs_tables.h"

namespace wep {

std::string hours_text(double hours) {
    std::string t;
    hours_to_ch_h_m_s(hours, t);
    return fit(t, 8);
}

void hdf_call_header_final(const hdf_c_rec& /*hdf_c*/, bool is_unstable, float time_unstable, int32_t clock_seconds,
                           double& qvx_seconds, const iteration_limit_summary& limit) {
    if (!mod_hdf_output::is_use_hdf5 || !mod_data::job_c_sav.is_unsteady) return;
    const hid_t g = mod_hdf::hdf_summary_output_id;
    // 1: the largest error and the unstable time, kept in the scratch buffer
    mod_qvx::mqvx_init_d1(2);
    float& e = mod_qvx::d1_a(1);
    float& u = mod_qvx::d1_a(2);
    e = 0.0f;
    u = std::numeric_limits<float>::quiet_NaN();
    // 2
    hdf_check(H5Adelete(g, "Solution"), "hdf_header_final");
    // 3
    if (is_unstable) {
        hdf_attri_scalar_text(g, "Solution", "Unsteady Went Unstable");
        e = std::numeric_limits<float>::quiet_NaN();
        u = time_unstable;
        std::string date(9, ' ');
        int32_t n = 0, st = 0;
        jov_ymddat(mod_time::year_beg, mod_time::month_beg, mod_time::day_of_month_beg, 104, date, n, st);
        std::string clock;
        hours_to_ch_h_m_s(mod_time::d_hour_of_day_beg, clock);
        hdf_attri_scalar_text(g, "Time Stamp Solution Went Unstable", fit(date, 9) + " " + clock);
    } else {
        // A run that reported errors (values taken beyond a structure's rating curves or a
        // storage area's curve) has finished, but not successfully.
        hdf_attri_scalar_text(g, "Solution", mod_misc::is_write_error_msg ? "Unsteady Finished With Errors"
                                                                          : "Unsteady Finished Successfully");
        hdf_attri_scalar_text(g, "Time Stamp Solution Went Unstable", "Not Applicable");
        const auto& xs = mod_qvx_best::xs_qvx_best_a;
        const long n = std::min<long>(mod_qvx_best::num_ics_qvx, xs.ubound());
        for (long k = xs.lbound(); k <= n; ++k) e = std::max(e, xs(k).dz_error_max);
        e *= mod_data::si_feet;  // the errors are kept in feet; the file holds the plan's length unit
    }
    // 4
    hdf_attri_scalar_r(g, "Maximum WSEL Error", e);
    hdf_attri_scalar_r(g, "Time Solution Went Unstable", u);
    // 5: volume accounting in acre-feet or thousands of cubic metres
    const bool metric = mod_data::is_metric;
    const double f = metric ? acre_ft_to_1000_m3 : 1.0;
    hdf_attri_scalar_text(g, "Vol Accounting",
                          metric ? "Volume Accounting in 1000 m^3" : "Volume Accounting in Acre Feet");
    auto vol = [&](const char* name, double v) { hdf_attri_scalar_r(g, name, static_cast<float>(v * f)); };
    vol("Vol Accounting US Inflow", cvol_act.tqus);
    vol("Vol Accounting DS Outflow", cvol_act.tqds);
    vol("Vol Accounting Lat Hydro", cvol_act.tqlat);
    vol("Vol Accounting Groundwater", mod_un_data::qgw_total_d);
    vol("Vol Accounting LS, Pump Div", cvol_act.tqlost);
    // the water the 2D areas took in across their boundaries less what left through them
    // (their outlets, boundary lines out of the model): without it the books of a run with a
    // 2D area do not close
    vol("Vol Accounting 2D Bdry", mod_un_data::q2d_total_in_d - mod_un_data::q2d_total_out_d);
    vol("Vol Accounting Cell Start", cvol_act.vol_store_beg);
    vol("Vol Accounting Cell End", cvol_act.vol_store_end);
    vol("Vol Accounting Error", mod_un_data::vol_act_err_d);
    hdf_attri_scalar_r(g, "Vol Accounting Error Percentage", static_cast<float>(mod_un_data::vol_acc_err_per_d));
    // 6: the wall-clock window
    std::string d(9, ' '), t(8, ' ');
    jov_when_full(d, t);
    hdf_attri_scalar_text(g, "Run Time Window",
                          cut(rtrim(mod_time::ch_run_time_start) + " to " + rtrim(cut(d, 9)) + " " + fit(t, 8), 64));
    // 7-8: computation times
    hdf_attri_scalar_text(g, "Computation Time Total", hours_text(static_cast<double>(clock_seconds) / 3600.0));
    qvx_seconds /= 3600.0;
    hdf_attri_scalar_text(g, "Computation Time QVX", hours_text(qvx_seconds));
    // 9: the steps that ended at the 1D iteration limit and where most of them had their
    // largest error
    hdf_attri_scalar_i(g, "Time Steps Computed", limit.steps);
    hdf_attri_scalar_i(g, "Time Steps At Iteration Limit", limit.at_limit);
    hdf_attri_scalar_text(g, "Iteration Limit Location",
                          limit.at_limit > 0 && !limit.place.empty() ? cut(limit.place, 64) : "Not Applicable");
    hdf_attri_scalar_i(g, "Iteration Limit Steps At Location", limit.at_place);
    // the steps whose solution failed and were taken from their least-error iteration
    hdf_attri_scalar_i(g, "Time Steps Solution Failed", limit.failed);
}

}  // namespace wep
