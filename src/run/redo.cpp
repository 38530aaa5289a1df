// One time step of a run with 1D/2D redo: the step is solved once, its 1D/2D connections are
// compared and, while they disagree, the step is put back to the state saved at the end of
// the previous step and solved again with new assumed connection values, up to the plan's
// iteration limit ("1D2D MaxIter"), whose reaching is reported to the host.

#include "run/redo.h"

#include <algorithm>
#include <cmath>

#include "core/fortran_format.h"
#include "core/text.h"
#include "coupling/q2d_lateral_caps.h"
#include "coupling/q2d_redo.h"
#include "coupling/q2d_redo_lw.h"
#include "coupling/q2d_run.h"
#include "hydraulics/mann_cal.h"
#include "network/network_properties.h"
#include "run/output_handoff.h"
#include "run/run_clock.h"
#include "run/step_state.h"
#include "run/saved_states.h"
#include "run/solve.h"
#include "run/step_results.h"
#include "services/mod_writ.h"
#include "services/sim_time_text.h"
#include "state/mod_data.h"
#include "state/mod_time.h"
#include "state/network_unknowns.h"
#include "state/node.h"
#include "state/profile_results.h"
#include "state/q2d_area.h"
#include "state/result_generations.h"
#include "state/saved_step.h"
#include "state/shared_blocks.h"
#include "state/step_clock.h"
#include "state/xs_tables.h"
#include "structures/inline_unsteady.h"

namespace wep {

namespace {

namespace mr = mod_redo;

void date_from_step_start() {
    ddate_alt(c_job_cont.day, c_job_cont.hour, c_job_cont.month, c_job_cont.year, c_job_cont.day_of_year, ccdate);
}

using mod_writ::send_block;

// The place of a node in the report: river, reach and station, or the name of a storage or
// 2D area; 42 characters.
std::string node_place(int32_t n) {
    if (n < 1 || n > mod_data::node_a.ubound()) return fit("", 42);
    const node& nd = mod_data::node_a(n);
    if (is_blank(nd.river_name) && !is_blank(nd.node_name)) return fit(blank_controls(nd.node_name), 42);
    return fit(blank_controls("  " + rtrim(nd.river_name) + "   " + rtrim(nd.reach_name) + "   " + fit(nd.rs_text, 8)),
               42);
}

// A comparison of the run's reach ends and lateral structures with the values of the last
// solves (after a redo pass with is_iter, the pass of the solves' clock); a run without 2D
// areas has nothing to compare.
void compare(std::vector<redo_reach>& reaches, bool is_iter, q2d_run* run, const step_clock& clock) {
    if (run) {
        redo_reach_values(*run, reaches);
        iw_un_env env;
        env.clock = &clock;
        env.csarea = [](float z, int32_t ics) {
            const csarea_values v = csarea(z, ics);
            return iw_section_area{v.area, v.topwidth, v.alpha};
        };
        const std::vector<redo_area> areas = redo_areas(*run);
        const auto lw_check = [&] { us_flow_redo_lw_run(*run, env, clock); };
        if (is_iter)
            us_flow_redo_iter_check(reaches, areas, clock.redo_pass, lw_check);
        else
            us_flow_redo_check(reaches, areas, lw_check);
        redo_reach_assumed_to_model(reaches);
    } else {
        mr::is_redo_1d_2d_converged = true;
    }
}

// The passes of a step whose first comparison failed.
void us_flow_redo_iter(step_state& step, bool first, const redo_ops& ops) {
    redo_state& redo = step.redo;
    while (true) {
        mr::redo_wsel_err_ratio = 0.0f;
        mr::redo_q_err_ratio = 0.0f;
        us_restore_prev(1, step.fv);
        if (ops.iter_beg) ops.iter_beg();
        time_restart(step.ops, mod_time::d_time_step_end, mod_time::time_step_beg);
        ++mr::redo_1d_2d_iter;
        // The pass at the iteration limit is kept whatever it gives: the step's abort test
        // judges it.
        mr::is_redo_last_pass = mr::redo_1d_2d_iter >= mr::redo_1d_2d_iter_max;
        us_flow_time_update(step.clock, false, false);
        if (mod_ccomp::t > 0.0f) date_from_step_start();
        bool is_first = first;
        // Every pass starts from the step's start, the time of the last results included: a
        // structure reading the time (a breach deciding once per step, its growth) reads in
        // every pass what it read in the step's first solve.
        redo.pass.tlast = redo.t_last;
        us_flow_redo_solve(step.ops, step.net, step.fv, redo.pass, is_first, ops, step.areas.get(), step.now);
        mr::is_redo_pass_river_converged = !mr::is_redo_1d || redo.pass.has_converged;
        if (ops.iter_check) ops.iter_check();
        if (mr::is_redo_1d_2d_converged) break;
        if (mr::redo_1d_2d_iter >= mr::redo_1d_2d_iter_max) {
            const std::vector<std::string> lines = redo_limit_lines(redo.is_heading_due);
            const std::size_t head = lines.size() - 3;
            if (head > 0) {
                send_block({lines[0]});
                send_block(std::vector<std::string>(lines.begin() + 1, lines.begin() + static_cast<long>(head)));
            }
            send_block(std::vector<std::string>(lines.begin() + static_cast<long>(head), lines.end()));
            redo.is_heading_due = false;
            break;
        }
    }
    mr::is_redo_pass_river_converged = true;
    us_flow_redo_slice_reset(step.areas.get());
}

}  // namespace

redo_ops redo_ops_run(step_state& step) {
    redo_ops ops;
    ops.solve_1d = [&step](iter_record& rec, bool first, const step_clock& clock) {
        solve(step.ops, step.net, step.fv, rec, first, clock);
    };
    ops.solve_2d = [&step](float& tlast, const step_clock& clock) {
        q2d_step_solve(step.ops, step.net, tlast, step.areas.get(), clock);
    };
    ops.check = [&step] { compare(step.redo.reaches, false, step.areas.get(), step.now); };
    ops.iter_beg = [&step] {
        if (step.areas) us_flow_redo_iter_beg(*step.areas);
    };
    ops.iter_check = [&step] { compare(step.redo.reaches, true, step.areas.get(), step.now); };
    return ops;
}

void us_flow_redo(step_state& step, bool& bc_data, iter_record& rec, const redo_ops& ops) {
    const run_ops& run = step.ops;
    redo_state& redo = step.redo;
    q2d_run* const areas = step.areas.get();
    // Begin: the best records back into the current ones; the volume totals of the step start.
    mod_qvx_best::mod_qvx_best_to_norm();
    if (areas) us_flow_redo_vol_beg(*areas);

    const bool first = mod_misc::first_us_flow_time;
    rec.tlast = mod_misc::tlast_us_flow_time;
    redo.t_last = rec.tlast;
    rec.iter_total = mod_misc::iter_total;
    us_flow_redo_solve(run, step.net, step.fv, rec, mod_misc::first_us_flow_time, ops, areas, step.now);
    mod_misc::tlast_us_flow_time = rec.tlast;
    mod_misc::iter_total = rec.iter_total;
    // The run's first step is compared only when a structure drew more from a 2D cell than the
    // cell held, and only when the state before it was kept and the step keeps that length.
    const bool is_first_due = first && redo.is_start_saved && mod_time::d_time_delta == redo.start_delta &&
                              areas && us_flow_redo_vol_short(*areas);
    redo.is_start_saved = false;
    const bool is_compared = !first || is_first_due;
    if (is_compared) us_flow_redo_loop(step, first, ops);
    // the step as accepted: its last redo pass, else its first solve
    iteration_cap_count(step.cap, is_compared && mr::redo_1d_2d_iter > 0 ? redo.pass.cap : rec.cap);

    // End: output, the finished step into slot 1, the clock on to the next step.
    if (mod_cal::is_mann_cal_un) mann_cal_un(step.now);
    us_flow_hdf(run, mod_time::d_time_step_end);
    us_flow_output(run, step.listings, rec, step.now);
    us_flow_redo_save(areas, step.fv);
    us_flow_time_update(step.clock, true, false);
    if (mod_ccomp::t > 0.0f) {
        date_from_step_start();
        mann_jul_init(c_job_cont.year);
    }
    us_flow_redo_reach_end_clear(redo.reaches);
    if (mod_time::d_time_step_beg + mod_time::d_time_delta / 3.0 >= mod_time::d_time_stop) bc_data = false;
    mr::is_redo_base_step_in_progress = true;
}

void us_flow_redo_loop(step_state& step, bool first, const redo_ops& ops) {
    mr::redo_1d_2d_iter = 0;
    if (ops.check) ops.check();
    if (mr::is_redo_1d_2d_converged) return;
    const double hour = c_job_cont.hour;
    const int32_t day = c_job_cont.day;
    mr::is_redo_in_progress = true;
    mr::is_redo_base_step_in_progress = false;
    us_flow_redo_iter(step, first, ops);
    // A step that began at 24:00 is recorded as 00:00 of the next day.
    if (hour > static_cast<double>(23.99f) && c_job_cont.day != day && c_job_cont.hour < 23.0)
        c_job_cont.hour = 0.0;
    else
        c_job_cont.hour = hour;
    mr::is_redo_in_progress = mr::is_redo_1d = mr::is_redo_2d = mr::is_redo_q2d_restart = false;
    mr::is_redo_last_pass = false;
}

void us_flow_redo_solve(const run_ops& run, network_work& net, const q1d_step_state& fv, iter_record& rec, bool& first,
                        const redo_ops& ops, const q2d_run* areas, step_clock& now) {
    const bool is_pass = mr::is_redo_in_progress;
    now = step_clock_of_redo(is_pass ? mr::redo_1d_2d_iter : 0);
    run.hydro_update(now);
    mod_ccomp::t = mod_time::time_step_end;
    c_job_cont.dt_sec = now.dt_sec;
    if ((!is_pass || mr::is_redo_1d) && ops.solve_1d) ops.solve_1d(rec, first, now);
    if (mod_data::is_q2d && (!is_pass || mr::is_redo_2d) && ops.solve_2d) ops.solve_2d(rec.tlast, now);
    us_flow_results(run, net, fv, rec, first, false, areas, now);
}

void us_flow_redo_save(q2d_run* areas, q1d_step_state& fv) {
    us_save_prev(1, fv);
    if (!mod_data::is_q2d) return;
    if (areas) us_flow_redo_save_q2d(*areas);
}

void us_flow_redo_save_start(redo_state& redo, q2d_run* areas, q1d_step_state& fv) {
    redo.is_start_saved = false;
    if (!mod_redo::is_redo_any || !mod_data::is_q2d || !mod_tss::is_tss_any) return;
    us_flow_redo_save(areas, fv);
    redo.is_start_saved = true;
    redo.start_delta = mod_time::d_time_delta;
}

void us_flow_redo_slice_reset(q2d_run* areas) {
    if (areas)
        for (long k = 1; k <= areas->states.size(); ++k) areas->states(k).is_vol_short = false;
    mr::is_redo_q2d_restart = false;
    // The cell caps of lateral structures joined to 2D areas hold for the step's passes only.
    q2d_lat_caps_clear();
}

std::vector<std::string> redo_limit_lines(bool is_heading_due) {
    std::vector<std::string> out;
    if (is_heading_due) {
        out.emplace_back("FONT= GREEN BOLD");
        out.emplace_back(" ");
        out.emplace_back("Maximum 1D/2D iterations");
    }
    std::string clock;
    hours_to_ch_h_m_s(c_job_cont.hour, clock);
    const std::string when = rtrim(fit(fit(ccdate, 9) + " " + clock, 32));
    std::string value, label, place;
    if (mr::redo_q_err_ratio >= mr::redo_wsel_err_ratio) {
        const float v = mr::redo_q_err * mod_data::si_cfs;
        value = fmt::F(v, 10, std::fabs(mr::redo_q_err) < 2.0f ? 4 : 0);
        label = "    1D/2D Flow error";
        place = node_place(mr::node_q_err);
    } else {
        const float v = mr::redo_wsel_err * mod_data::si_feet;
        value = fmt::F(v, 10, mr::redo_1d_2d_wsel_tol < 0.01f ? 4 : 2);
        label = "    1D/2D WSE error";
        place = node_place(mr::node_wsel_err);
    }
    out.emplace_back("FONT= GREEN");
    out.push_back(when + label + "\t" + fit(value, 12) + "\t" + place);
    out.emplace_back("FONT= BLACK");
    return out;
}

}  // namespace wep
