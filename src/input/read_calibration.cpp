// Roughness-calibration section: run settings C1-C2, then one line C3 per set.
#include "input/read_calibration.h"

#include <string>

#include "input/read_un_common.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/profile_results.h"
#include "state/unsteady_series.h"
#include "state/xs_record.h"

namespace wep {

using namespace read_un_common;

// Reads the run settings once from C2, copies the limits they hold into every calibration set,
// then reads one C3 record per set and ties it to a flow-roughness table and an observed series.
// The tables, the series and mann_cal_num must be in place before the call, because the C3 checks
// look into them.
void read_mann_cal_us(TextFile& f, job_c& /*job*/) {
    constexpr const char* section = "ROUGHNESS CALIBRATION";
    un_guard(section, [&] {
        un_at("C1");
        un_label(f);
        mod_cal::is_mann_cal_sn = false;
        mod_cal::is_mann_cal = true;
        mod_cal::is_mann_cal_un = true;
        FieldCursor c = un_line_at(f, "C2");
        mod_cal::mann_cal_ntrl_max = c.i(8);
        // The declarators are evaluated left to right, so each call takes the next 8-column field.
        // Passing these reads as arguments of one call would lose that guaranteed order.
        const float adj_limit = c.f(8), val_max = c.f(8), val_min = c.f(8), tol = c.f(8);
        mod_cal::is_average_error = c.l(8);
        mod_cal::is_squared_error = c.l(8);
        mod_cal::is_sequential = c.l(8);
        mod_cal::mann_cal_start = c.f(8);
        mod_cal::mann_cal_end = c.f(8);
        // the limit bounds each trial's change of a factor to 1 - limit .. 1 + limit
        if (adj_limit < 0.0f)
            un_stop(section, "C2", "negative adjustment limit", std::to_string(adj_limit));

        for (int32_t k = 1; k <= mod_cal::mann_cal_num; ++k) {
            const std::string rec = "C3 of set " + std::to_string(k);
            FieldCursor c3 = un_line_at(f, rec);
            mann_cal& m = mod_cal::mann_cal_a(k);
            m.mann_tab_pt = c3.i(8);
            m.hydro_pt = c3.i(8);
            m.is_tab_plan = c3.l(8);
            m.cal_max = val_max;
            m.cal_min = val_min;
            m.cal_adj_limit = adj_limit;
            m.cal_tol = tol;
            // Both tables must keep the same type, so that this binds a reference to the chosen
            // one and copies nothing.
            const auto& tab = m.is_tab_plan ? mod_data::mann_tab_flow_plan_a : mod_data::mann_tab_flow_geo_a;
            if (m.mann_tab_pt < 1 || m.mann_tab_pt > tab.ubound())
                un_stop(section, rec, "the flow-roughness table index names no table of the selected kind",
                        std::to_string(m.mann_tab_pt));
            const int32_t h = m.hydro_pt;
            // The range tests come first because the later operands index the array with h.
            // Requiring one point also makes time_a(1) below valid.
            if (h < 1 || h > mod_un_data::other_total || !mod_un_data::hydro_other_a(h).is_observed ||
                mod_un_data::hydro_other_a(h).num_pt < 1)
                un_stop(section, rec, "the series index names no observed series with points", std::to_string(h));
            const hydro_other& obs = mod_un_data::hydro_other_a(h);
            mod_cal::mod_cal_alloc_mann_cal_hydro(k, 1, obs.num_pt, tab(m.mann_tab_pt).num, 1);
            m.t_obs_next = obs.time_a(1);  // first time of the observed series
        }
        // Tested after all C3 records are consumed, so the file position is the same whether
        // calibration stays on or not. A start equal to the stop time keeps it on. Clearing
        // is_mann_cal_un also skips the trial-limit check that follows.
        if (static_cast<double>(mod_cal::mann_cal_start) > mod_time::d_time_stop) {
            mod_cal::is_mann_cal = false;
            mod_cal::is_mann_cal_un = false;
        }
        // the calibration loop ends only on convergence without a trial limit
        if (mod_cal::is_mann_cal_un && mod_cal::mann_cal_ntrl_max < 0)
            un_stop(section, "C2", "negative trial limit", std::to_string(mod_cal::mann_cal_ntrl_max));
    });
}

}  // namespace wep
