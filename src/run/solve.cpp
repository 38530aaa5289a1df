// The Newton iteration of one time step of the 1D network.

#include "run/solve.h"
#include "network/storage_area.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/markers.h"
#include "core/text.h"
#include "run/run_clock.h"
#include "network/change_report.h"
#include "network/lateral_structure_rows.h"
#include "network/iteration_control.h"
#include "network/min_error.h"
#include "network/network_work.h"
#include "network/residual_step_length.h"
#include "network/row_residuals.h"
#include "network/rule_eval.h"
#include "run/run_ops.h"
#include "run/step_listings.h"
#include "services/host_protocol.h"
#include "services/mod_writ.h"
#include "services/sim_time_text.h"
#include "services/store_wrappers.h"
#include "services/unit_table.h"
#include "structures/inline_unsteady.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/rules.h"
#include "state/run_options.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/ungaged_puls.h"
#include "state/unsteady_arrays.h"
#include "state/xs_tables.h"

namespace wep {

namespace {

bool has_sed_been_called = false;  // the sediment computation has run once

// The begin of the step as "DDMMMYYYY hh:mm:ss" in mod_time::ch_date_time (32 characters).
void stamp_step_begin() {
    const std::string date = date_text_9(mod_time::year_beg, mod_time::month_beg, mod_time::day_of_month_beg);
    std::string hms;
    hours_to_ch_h_m_s(mod_time::d_hour_of_day_beg, hms);
    // "date(9) clock(8)" blank-padded to 32, written into the kept string's storage.
    std::string& t = mod_time::ch_date_time;
    t.assign(32, ' ');
    t.replace(0, std::min<std::size_t>(date.size(), 9), date, 0, 9);
    t.replace(10, std::min<std::size_t>(hms.size(), 8), hms, 0, 8);
}

// Warm-up progress: the warm-up label at its first steps, the computation label at the
// last one, otherwise the fraction of the warm-up done.
void warmup_progress() {
    const int32_t w = mod_time::time_number_of_warmup;
    const int32_t n = mod_time::time_n_warmup;
    if (w < 4 || n <= 0) return;
    if (n >= w - 1) {
        mod_writ::line_a(1) = "LABEL= Unsteady Flow Warmup";
        mod_writ::mwr_l_all(1);
        wepappsetprogress(0.0f);
    } else if (n == 1) {
        mod_writ::line_a(1) = "LABEL= Unsteady Flow Computations";
        mod_writ::mwr_l_all(1);
        wepappsetprogress(0.0f);
    } else {
        wepappsetprogress(static_cast<float>(w - n) / static_cast<float>(w));
    }
}

void detailed_window() {
    const float t = mod_ccomp::t;
    c_job_cont.is_detail_step = c_job_cont.is_detail && c_job_cont.t_detail_beg <= t && t <= c_job_cont.t_detail_end;
    if (!c_job_cont.is_detail_step) return;
    if (const int32_t unit = text_output_unit()) {
        units::write_line(unit, "");
        units::write_line(unit, "   ***   Start of New Time Step   ***");
        units::write_line(unit, "");
    }
}

// Operation rules, once per step; a set that reads sediment variables waits for the
// first sediment computation (the sediment step is not in the tree yet, so it waits).
void evaluate_rules(const step_clock& clock) {
    const long n = std::min(mod_data::rule_con_a.size(), mod_data::rule_set_a.size());
    for (long k = 1; k <= n; ++k) {
        rule_con& con = mod_data::rule_con_a(k);
        if (con.is_sediment && !has_sed_been_called) continue;
        con.first_row = 1;
        con.last_row = mod_data::rule_set_a(k).num_rule;
        mod_data::rule_set_a(k).is_log = c_job_cont.is_detail_step;
        r_control(static_cast<int32_t>(k), clock);
    }
}

void reset_pass_diagnostics() {
    namespace mm = mod_misc;
    mm::is_xsec_extrapolated = false;
    mm::is_wsel_below_invert = false;
    mm::clear_wsel_stages();
    mm::diff_max_wsel_below = 0.0f;
    mm::nicsmax_below_invert = 0;
}

void end_of_step() {
    if (mod_misc::is_xsec_extrapolated_best || mod_misc::is_wsel_below_invert ||
        mod_misc::is_extrapolated_above_rating_curve_this_time_step)
        write_extension_warnings(mod_data::job_c_sav.num_ib);
    mod_un_data::is_iterating = false;
}

}  // namespace

void solve(const run_ops& ops, network_work& net, q1d_step_state& fv, iter_record& rec, bool first,
           const step_clock& clock) {
    namespace mm = mod_misc;
    min_err_solve_end(net.min_err, true, 0);  // no fallback until this solve's iterations say so
    stamp_step_begin();
    warmup_progress();
    if (first && mod_un_con::is_initial_restart) ops.report_connections(mod_ccomp::t, c_job_cont.is_detail_step);
    rec.no_iter = c_iter.iter_max;
    mm::is_iter_unstable = false;
    mm::is_extrapolated_above_rating_curve_this_time_step = false;
    detailed_window();
    if (rec.no_iter > 0) ops.init_save_changes_at_min_error(net);
    net.conv.pass = residual_max{};
    net.conv.best = residual_max{};
    evaluate_rules(clock);
    mm::n_is_wsel_below_invert = 0;
    rec.has_converged = false;
    ops.copy_prev();

    if (mod_data::is_q1d) {
        // the network's matrix assembly of this pass, for the evaluations the step reads
        ops.q1d_solve(fv, rec.tlast, clock,
                      [&ops, &net, &clock](int32_t iter, float time) { ops.build_matrix(net, clock, iter, time); });
        rec.has_converged = true;
        ops.copy_best(net);
        end_of_step();
        return;
    }

    mod_un_data::is_iterating = true;
    rec.iter = 0;
    if (rec.no_iter < 0) {
        rec.iter = rec.no_iter;
        end_of_step();
        return;
    }
    const int32_t limit = rec.no_iter;
    const bool is_sparse =
        mod_un_custom::custom(custom_slot::sparse_solver);  // the sparse direct solver for the whole run
    for (;;) {
        reset_pass_diagnostics();
        rec.iter_old = rec.iter;
        mod_ccomp::iter_last_time_step = rec.iter;
        ops.build_matrix(net, clock, rec.iter, rec.tlast);
        // the rows' residuals at this iteration's estimate, before the solution replaces them
        if (!mm::is_unstable && !mod_data::is_q2d_only) {
            row_residuals(net.conv.pass);
            // a step whose corrections turned takes its length on the rows' residual: assembled
            // again where it shortens the step
            if (is_residual_search_on(rec.iter))
                settle_on_residual(net.conv.pass, [&] {
                    reset_pass_diagnostics();
                    ops.build_matrix(net, clock, rec.iter, rec.tlast);
                    row_residuals(net.conv.pass);
                });
            store_rows_keep();
        } else
            net.conv.pass = residual_max{};
        if (is_sparse) ops.sparse_update();
        if (!mm::is_unstable && !mod_data::is_q2d_only) {
            if (is_sparse)
                ops.sparse_solve();
            else
                ops.gaussian_elimination(net.sky);
            latspw_after_solve(net.lateral);
        }
        ops.gw_sum_a();
        // The first pass is the best so far: save_change_at_min_err keeps it whole (its
        // changes and the records copy_best copies), unless the pass stops the step first.
        bool is_first_best_due = false;
        if (!mm::is_unstable) {
            if (rec.iter == 0) {
                ops.max_change_iter0(rec.iter);
                ops.check_stability(rec.iter);
                wi_qvx_overwrite(mod_data::job_c_sav);
                is_first_best_due = true;
            } else {
                ops.max_change_itern(rec.iter);
                wi_qvx_overwrite(mod_data::job_c_sav);
                ops.check_stability(rec.iter);
            }
        }
        if (mm::is_iter_unstable) {
            if (is_first_best_due) ops.copy_best(net);
            rec.iter_unstable = rec.iter;
            break;
        }
        if (rec.no_iter > 0 && c_iter.dz_drop_max > 0.0f) ops.constrain_change(rec.iter);
        ops.save_change_at_min_err(net, rec.iter);
        if (mod_ccomp::iterlast == rec.iter) net.conv.best = net.conv.pass;  // kept as the minimum
        write_max_changes(rec.iter, clock);
        rec.iter_total = rec.iter;
        // converged: the changes are within their tolerances and the equations hold
        rec.has_converged = mod_data::is_q2d_only ? true : converged_with_residuals(net.conv.pass);
        if (mod_un_data::is_modpuls && rec.iter == 0) rec.has_converged = false;
        if (rec.has_converged) break;
        if (iter_ratio_stop(rec.iter, mod_ccomp::t)) break;
        rec.iter += 1;
        if (rec.iter > limit) {
            rec.iter = rec.no_iter;
            break;
        }
    }
    min_err_solve_end(net.min_err, rec.has_converged, rec.no_iter);
    end_of_step();
}

}  // namespace wep
